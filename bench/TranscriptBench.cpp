// Cost of reading a session transcript, on generated transcripts of 1 MB and 100 MB that end the
// same way: the answer sits near the end, so both sizes should cost about the same.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/transcript/TranscriptIndex.h"
#include "core/transcript/TranscriptParser.h"
#include "core/transcript/TranscriptProbes.h"

namespace {

using kestrine::TranscriptIndex;
using kestrine::TranscriptParser;
using kestrine::TranscriptProbes;
using nlohmann::json;

std::string line(const json& record) {
    return record.dump() + "\n";
}

json message(const std::string& type, const json& content) {
    return {{"type", type},
            {"uuid", "3f1c9b0e-8f5d-4a55-9c1e-2b7d8e6f4a10"},
            {"sessionId", "b2d6c1aa-0d4e-4f31-8a77-5c3e9d1f2b84"},
            {"timestamp", "2025-09-03T00:47:19.293Z"},
            {"message", {{"id", "msg_01"}, {"role", type}, {"content", content}}}};
}

json text(const std::string& value) {
    return json::array({{{"type", "text"}, {"text", value}}});
}

// One turn of work the way Claude Code writes it: a prompt, the agent's text and tool call on lines
// of their own, a tool result carrying a whole file, and the bookkeeping records in between.
std::string turn(int number) {
    const std::size_t resultSize = 40'000 + static_cast<std::size_t>(number % 5) * 10'000;
    std::string out;
    out += line(
        message("user", "Please look at module " + std::to_string(number) + " and fix the failing test."));
    out += line(message("assistant", text("I'll read the file first to see what the test expects.")));
    out += line(message(
        "assistant",
        json::array({{{"type", "tool_use"},
                      {"id", "toolu_01"},
                      {"name", "Read"},
                      {"input", {{"file_path", "/src/module" + std::to_string(number) + ".cpp"}}}}})));
    for (int i = 0; i < 3; ++i)
        out += line({{"type", "progress"}, {"data", {{"type", "hook_progress"}}}});
    out += line(message("user", json::array({{{"type", "tool_result"},
                                              {"tool_use_id", "toolu_01"},
                                              {"content", std::string(resultSize, 'x')}}})));
    out += line({{"type", "file-history-snapshot"}, {"snapshot", {{"trackedFileBackups", json::object()}}}});
    out += line({{"type", "system"}, {"content", "Compacting"}, {"level", "info"}});
    return out;
}

std::string tail() {
    std::string out;
    out += line(message("user", "How should we handle the retry logic?"));
    out += line(message("assistant", text("There are two ways to do this. Which do you prefer?\n\n"
                                          "1. Retry with exponential back-off\n2. Fail fast and report")));
    const json questions =
        json::array({{{"question", "Which retry strategy?"},
                      {"header", "Retry"},
                      {"multiSelect", false},
                      {"options", json::array({{{"label", "Back-off"}, {"description", "slow"}},
                                               {{"label", "Fail fast"}, {"description", "fast"}}})}}});
    out += line(message("assistant", json::array({{{"type", "tool_use"},
                                                   {"id", "toolu_02"},
                                                   {"name", "AskUserQuestion"},
                                                   {"input", {{"questions", questions}}}}})));
    out += line({{"type", "progress"}, {"data", {{"type", "hook_progress"}}}});
    return out;
}

std::filesystem::path generate(const std::filesystem::path& folder, std::size_t megabytes) {
    const auto path = folder / ("transcript-" + std::to_string(megabytes) + "mb.jsonl");
    const std::size_t target = megabytes * 1024 * 1024;
    const std::string ending = tail();
    // Turns are numbered down to 0 at the end, so that files of every size end with the same turns.
    int turns = 0;
    for (std::size_t size = ending.size(); size < target; ++turns)
        size += turn(turns).size();
    std::ofstream out(path, std::ios::binary);
    for (int number = turns - 1; number >= 0; --number)
        out << turn(number);
    out << ending;
    return path;
}

void registerAll(const std::string& label, const std::filesystem::path& path) {
    const std::string file = path.string();
    const auto add = [&](const std::string& name, auto operation) {
        benchmark::RegisterBenchmark((name + "/" + label).c_str(), [file,
                                                                    operation](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(operation(file));
        })->Unit(benchmark::kMillisecond);
    };
    add("parseLastMessages", [](const std::string& f) { return TranscriptParser::parseLastMessages(f, 10); });
    add("parseLastQuestions", [](const std::string& f) { return TranscriptParser::parseLastQuestions(f); });
    add("parseNumberedOptions",
        [](const std::string& f) { return TranscriptParser::parseNumberedOptions(f); });
    add("lastUserPrompt", [](const std::string& f) { return TranscriptProbes::lastUserPrompt(f); });
    add("lastAssistantMessage",
        [](const std::string& f) { return TranscriptProbes::lastAssistantMessage(f); });
    add("transcriptHasPendingQuestion",
        [](const std::string& f) { return TranscriptProbes::transcriptHasPendingQuestion(f); });
}

// A long unattended run: one typed prompt at the start, then tool calls and results only, so every
// question about the last typed prompt has to go back to the start of the file.
std::filesystem::path generateUnattended(const std::filesystem::path& folder, std::size_t megabytes) {
    const auto path = folder / ("unattended-" + std::to_string(megabytes) + "mb.jsonl");
    std::ofstream out(path, std::ios::binary);
    std::size_t size = 0;
    const std::string prompt = line(message("user", "Migrate every module to the new logging API."));
    out << prompt;
    size += prompt.size();
    for (int n = 0; size < megabytes * 1024 * 1024; ++n) {
        const std::string call = line(message(
            "assistant", json::array({{{"type", "tool_use"},
                                       {"id", "toolu_" + std::to_string(n)},
                                       {"name", "Edit"},
                                       {"input", {{"file_path", "/src/m" + std::to_string(n) + ".cpp"}}}}})));
        const std::string result =
            line(message("user", json::array({{{"type", "tool_result"},
                                               {"tool_use_id", "toolu_" + std::to_string(n)},
                                               {"content", std::string(700, 'r')}}})));
        out << call << result;
        size += call.size() + result.size();
    }
    return path;
}

// The hook routes' view of that run through the transcript index: the first question reads back to
// the start; a question after 1 KB more was written reads only that kilobyte.
void registerIndex(const std::filesystem::path& path) {
    const std::string file = path.string();
    benchmark::RegisterBenchmark("index/firstQuestion/100MB-prompt-at-start", [file](
                                                                                  benchmark::State& state) {
        for (auto _ : state) {
            TranscriptIndex index;
            benchmark::DoNotOptimize(index.summary(file));
        }
    })->Unit(benchmark::kMillisecond);
    // What every permission request paid before the index: the probe reads back to the start each time.
    benchmark::RegisterBenchmark("probe/lastUserPrompt/100MB-prompt-at-start", [file](
                                                                                   benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(TranscriptProbes::lastUserPrompt(file));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("index/after1KBAppended/100MB-prompt-at-start", [file](benchmark::State&
                                                                                            state) {
        TranscriptIndex index;
        index.summary(file);
        // About 1 KB: a tool call and its result, as the agent appends them.
        const std::string call = line(message(
            "assistant",
            json::array(
                {{{"type", "tool_use"}, {"id", "toolu_x"}, {"name", "Read"}, {"input", json::object()}}})));
        const std::string result =
            line(message("user", json::array({{{"type", "tool_result"},
                                               {"tool_use_id", "toolu_x"},
                                               {"content", std::string(1024 - call.size() - 200, 'a')}}})));
        for (auto _ : state) {
            state.PauseTiming();
            std::ofstream(file, std::ios::binary | std::ios::app) << call << result;
            state.ResumeTiming();
            benchmark::DoNotOptimize(index.summary(file));
        }
    })->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("kestrine-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    registerAll("1MB", generate(folder, 1));
    registerAll("100MB", generate(folder, 100));
    registerIndex(generateUnattended(folder, 100));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
