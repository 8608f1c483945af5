// The changelog: the one the program carries, which a damaged install may garble, and the update
// feed, which the update server (or whoever stands in for it) writes.
// Checked promises:
//   - it reads the same twice, and a failure gives a reason on one line, which goes to the log as it
//     is;
//   - no text is invented: every version, date, highlight and change is the string the document
//     holds at that place, and every change's type is the one written;
//   - what reads writes back to a document that reads as the same releases;
//   - the What's New sheet lists only releases of the file, in the file's order, at least one when
//     the file holds any, and never the one the user last saw unless it is the newest alone.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/prefs/AppDefaults.h"
#include "core/prefs/Preferences.h"
#include "core/update/Changelog.h"
#include "core/update/WhatsNew.h"
#include "core/util/Log.h"

using namespace kestrine;
using nlohmann::json;

namespace {

const char* rawType(ChangeType type) {
    switch (type) {
        case ChangeType::new_:
            return "new";
        case ChangeType::changed:
            return "changed";
        case ChangeType::fixed:
            return "fixed";
        case ChangeType::removed:
            return "removed";
    }
    return "";
}

std::string member(const json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? std::string() : it->get<std::string>();
}

json written(const std::vector<ChangelogRelease>& releases) {
    json document = json::array();
    for (const ChangelogRelease& release : releases) {
        json changes = json::array();
        for (const ChangelogChange& change : release.changes)
            changes.push_back({{"type", rawType(change.type)}, {"text", change.text}});
        document.push_back({{"version", release.version},
                            {"build", release.build},
                            {"date", release.date},
                            {"highlights", release.highlights},
                            {"changes", changes},
                            {"manifest", release.manifest},
                            {"manifestSignature", release.manifestSignature}});
    }
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto quiet = Log::setSink([](std::string_view) {});
    const std::string text = fuzz::text(data, size);
    std::string error;
    const auto releases = Changelog::decode(text, &error);
    std::string againError;
    fuzz::require(Changelog::decode(text, &againError) == releases && againError == error,
                  "the changelog reads the same twice");
    if (!releases) {
        fuzz::require(!error.empty() && error.find_first_of("\r\n") == std::string::npos,
                      "a failure says why on one line");
    } else {
        // Read again by the JSON library alone: what was accepted nests shallowly enough for it.
        const json document = json::parse(text);
        fuzz::require(document.is_array() && document.size() == releases->size(), "one release an element");
        for (std::size_t i = 0; i < releases->size(); ++i) {
            const ChangelogRelease& release = (*releases)[i];
            const json& source = document[i];
            fuzz::require(release.version == source["version"].get<std::string>() &&
                              release.date == source["date"].get<std::string>() &&
                              release.highlights == source["highlights"].get<std::string>() &&
                              release.build == source["build"].get<std::int64_t>() &&
                              release.manifest == member(source, "manifest") &&
                              release.manifestSignature == member(source, "manifestSignature"),
                          "a release's members are the document's");
            const json& changes = source["changes"];
            fuzz::require(changes.size() == release.changes.size(), "one change an element");
            for (std::size_t j = 0; j < changes.size(); ++j)
                fuzz::require(release.changes[j].text == changes[j]["text"].get<std::string>() &&
                                  rawType(release.changes[j].type) == changes[j]["type"].get<std::string>(),
                              "a change is the document's");
        }
        // The parser lets only valid UTF-8 through, so every string writes out as it is.
        fuzz::require(Changelog::decode(written(*releases).dump()) == releases,
                      "what reads writes back to the same releases");
    }

    // The sheet, for a user who last saw 1.9.12.
    static const std::filesystem::path file = fuzz::scratchFolder() / "changelog.json";
    static AppDefaults& defaults = []() -> AppDefaults& {
        auto* made = new AppDefaults(fuzz::scratchFolder() / "preferences.json");
        made->set(prefs::lastSeenVersion.key, "1.9.12");
        return *made;
    }();
    fuzz::writeFile(file, text);
    const WhatsNew whatsNew(defaults, file, "1.9.13");
    const auto listed = whatsNew.loadChangelog();
    const bool any = releases && !releases->empty();
    fuzz::require(listed.has_value() == any, "the sheet lists releases exactly when the file holds some");
    if (listed) {
        fuzz::require(!listed->empty(), "the sheet is never empty");
        std::size_t from = 0;
        for (const ChangelogRelease& release : *listed) {
            while (from < releases->size() && !((*releases)[from] == release))
                ++from;
            fuzz::require(from < releases->size(), "the sheet lists releases of the file, in its order");
            ++from;
        }
        if (listed->size() > 1 || !(listed->front() == releases->front()))
            for (const ChangelogRelease& release : *listed)
                fuzz::require(release.version != "1.9.12", "the release last seen is not listed again");
    }
    return 0;
}
