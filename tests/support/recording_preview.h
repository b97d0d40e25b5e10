// A preview interface that records which operations the dialog calls, in
// order. It derives from the host's interface, so its virtual table is the
// editor's: the 32-bit Windows tests hand it to the real module.
//
// It can also play the host's part of stop and restart: given hooks, it calls
// them as the editor would call the end and start callbacks.
#pragma once

#include <string>
#include <vector>

#include "abi/host_records.h"

namespace vanisk::test {

class RecordingPreview final : public PreviewInterface {
public:
    using Hook = void (*)(void* context);

    std::vector<std::string> calls;  // "toggle", "refresh", "restart", "stop", "bind"
    WindowHandle boundButton = nullptr;
    WindowHandle toggledWith = nullptr;

    // Optional: what stop and restart do besides being recorded.
    Hook onStop = nullptr;
    Hook onRestart = nullptr;
    void* hookContext = nullptr;

    long hostSetButtonCallback(void*, void*) override { return record("host:setButtonCallback"), 0; }
    long hostSetSampleCallback(void*, void*) override { return record("host:setSampleCallback"), 0; }
    bool hostIsPreviewEnabled() override { return record("host:isPreviewEnabled"), false; }
    void previewToggle(WindowHandle dialog) override {
        toggledWith = dialog;
        record("toggle");
    }
    void hostDisplay(WindowHandle, bool) override { record("host:display"); }
    void previewRefresh() override { record("refresh"); }
    void previewRestart() override {
        record("restart");
        if (onRestart != nullptr) onRestart(hookContext);
    }
    void previewStop() override {
        record("stop");
        if (onStop != nullptr) onStop(hookContext);
    }
    void previewBindButton(WindowHandle button) override {
        boundButton = button;
        record("bind");
    }
    void hostClose() override { record("host:close"); }
    bool hostSampleCurrentFrame() override { return record("host:sampleCurrentFrame"), false; }
    long hostSampleFrames() override { return record("host:sampleFrames"), 0; }

    // The calls so far joined by blanks, then forgotten.
    std::string takeCalls() {
        std::string joined;
        for (const std::string& call : calls) joined += (joined.empty() ? "" : " ") + call;
        calls.clear();
        return joined;
    }

private:
    void record(const char* call) { calls.emplace_back(call); }
};

}  // namespace vanisk::test
