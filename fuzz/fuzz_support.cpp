/*
 * Gives the fuzz targets their process-wide state and file helpers. The scratch folder and the
 * plug-in module are function-local statics, built on first use and shared by later cases. A
 * folder or file that cannot be made ends the process through fail.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "plugin/linked_core.h"
#include "support/test_support.h"

namespace vanisk::fuzz {

const std::string& scratchFolder() {
    // Never destroyed, so the exit handler that removes it can still read it.
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vanisk-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern then holds the real folder
        // name.
        if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch folder");
        return new std::string(pattern);
    }();
    static const bool removedAtExit = [] {
        // A killed run leaves one small folder behind.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return *folder;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) fail("cannot write " + path);
    std::fclose(file);
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

std::vector<uint8_t> bmpBytes(int width, int height, const std::vector<uint32_t>& pixels) {
    test::Picture picture(width, height);
    picture.pixels = pixels;
    return test::bmpBytes(picture);
}

cli::PluginModule& pluginModule() {
    // The comma operator sets the seed variable before linkedPluginEntryPoints runs and the module
    // is built.
    static cli::PluginModule module((setenv("VANISK_SEED", "12345", 1), cli::linkedPluginEntryPoints()));
    return module;
}

void fail(const std::string& message) {
    std::fprintf(stderr, "fuzz property broken: %s\n", message.c_str());
    // abort skips the atexit handlers, so the scratch folder and the failing case's files stay on
    // disk.
    std::abort();
}

}  // namespace vanisk::fuzz
