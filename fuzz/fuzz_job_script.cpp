// The processing-settings script reader. Whatever the text, it either
// refuses with one line naming the file and line, or gives a chain; a chain
// it gave, configured through the plug-in and written back with the lines
// the script-string callback writes, is read again as the same chain.
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "settings/job_script.h"
#include "fuzz_support.h"

namespace {

using vanisk::fuzz::fail;

const std::string kName = "Vanisk (0.5)";

void checkMessage(const std::string& message) {
    if (message.find('\n') != std::string::npos || message.find('\r') != std::string::npos) {
        fail("a reader message spans lines: " + message);
    }
    if (message.compare(0, 8, "fuzz.vcf") != 0) fail("a reader message does not name the file: " + message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    vanisk::cli::JobScript script;
    try {
        script = vanisk::cli::parseJobScript(text, "fuzz.vcf", kName);
    } catch (const vanisk::cli::CliError& error) {
        checkMessage(error.what());
        return 0;
    }
    for (const std::string& note : script.notes) checkMessage(note);
    if (script.instances.empty() || script.instances.size() > vanisk::cli::kMaxJobInstances) {
        fail("a chain outside its bounds was accepted");
    }

    std::vector<std::string> lines;
    for (const vanisk::cli::JobInstance& instance : script.instances) {
        vanisk::cli::HostInstance host(vanisk::fuzz::pluginModule());
        host.applyConfig(instance.config);
        lines.push_back(host.configLine());
    }
    const vanisk::cli::JobScript back =
        vanisk::cli::parseJobScript(vanisk::cli::writeJobScript(kName, lines), "fuzz.vcf", kName);
    if (back.instances.size() != script.instances.size()) fail("the written chain has another length");
    if (!back.notes.empty()) fail("the written chain reads with notes");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const vanisk::cli::ConfigArguments& before = script.instances[i].config;
        const vanisk::cli::ConfigArguments& after = back.instances[i].config;
        if (after.path != before.path) fail("a path did not survive: " + lines[i]);
        for (int k = 0; k < 14; ++k) {
            const bool packed = k == 9 || k == 10;
            const int32_t expected = packed ? before.integers[k] & 0xffffff : before.integers[k];
            if (after.integers[k] != expected) fail("an argument did not survive: " + lines[i]);
        }
    }
    return 0;
}
