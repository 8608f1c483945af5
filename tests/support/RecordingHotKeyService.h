#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/shortcut/HotKeyService.h"

namespace kestrine::test {

// A hot-key service that records every call ("install", "remove", "register 11 0x300", "unregister"),
// answers with the statuses the test sets, and presses the key on request.
class RecordingHotKeyService final : public HotKeyService {
public:
    int installHandler(PressHandler pressed) override {
        calls.push_back("install");
        pressed_ = std::move(pressed);
        return installStatus;
    }
    void removeHandler() override {
        calls.push_back("remove");
        pressed_ = nullptr;
    }
    int registerHotKey(int keyCode, std::uint32_t modifiers) override {
        std::ostringstream call;
        call << "register " << keyCode << " 0x" << std::hex << modifiers;
        calls.push_back(call.str());
        return registerStatus;
    }
    void unregisterHotKey() override { calls.push_back("unregister"); }

    // What the system does when the user presses the combination.
    void press() const {
        if (pressed_)
            pressed_();
    }

    int installStatus = 0;
    int registerStatus = 0;
    std::vector<std::string> calls;

private:
    PressHandler pressed_;
};

}  // namespace kestrine::test
