/*
 * Appends each requested sound name to a public list, in call order, and plays nothing.
 */
#pragma once

#include <string>
#include <vector>

#include "core/store/SoundPlayer.h"

namespace kestrine::test {

class RecordingSoundPlayer final : public SoundPlayer {
public:
    void play(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
};

}  // namespace kestrine::test
