// A transcript file that grows, shrinks and is replaced, asked about by one transcript index after
// every change: its answers must be those of a whole read of the file as it is then. The input is a
// script of steps, each an operation byte, a length byte and, for the operations that write, that many
// bytes:
//   op % 3 == 0  append the bytes
//   op % 3 == 1  truncate the file to length/255 of its size
//   op % 3 == 2  replace the file by a new one (another inode) holding the bytes
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "core/transcript/MemorySource.h"
#include "core/transcript/TranscriptIndex.h"
#include "core/transcript/TranscriptProbes.h"

using namespace kestrine;
namespace fs = std::filesystem;

namespace {

void append(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    fuzz::require(fd >= 0, "the scratch file opens for appending");
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    fuzz::require(written, "the scratch file can be appended to");
}

// A new file moved over the old one, as an editor or a rewriting tool would.
void replace(const fs::path& path, std::string_view bytes) {
    const fs::path fresh = path.string() + ".new";
    fuzz::writeFile(fresh, bytes);
    fs::rename(fresh, path);
}

TranscriptSummary wholeRead(std::string_view bytes) {
    const MemorySource source(bytes);
    return {TranscriptProbes::lastUserPrompt(source), TranscriptProbes::lastAssistantMessage(source),
            TranscriptProbes::transcriptHasPendingQuestion(source)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path path = fuzz::scratchFolder() / "session.jsonl";
    std::string_view script(reinterpret_cast<const char*>(data), size);
    std::string content;  // what the file holds
    replace(path, content);
    TranscriptIndex index;

    while (script.size() >= 2) {
        const auto op = static_cast<unsigned char>(script[0]) % 3;
        const auto length = static_cast<unsigned char>(script[1]);
        script.remove_prefix(2);
        if (op == 1) {
            content.resize(content.size() * length / 255);
            fs::resize_file(path, content.size());
        } else {
            const std::string_view bytes = script.substr(0, length);
            script.remove_prefix(bytes.size());
            if (op == 0) {
                append(path, bytes);
                content += bytes;
            } else {
                replace(path, bytes);
                content = bytes;
            }
        }
        fuzz::require(index.summary(path.string()) == wholeRead(content),
                      "the index answers as a whole read of the file as it is");
    }
    return 0;
}
