// forge --out DIR | --check DIR | --preview DIR  [--only NAME]
//
// --out writes every asset to its file below DIR (NAME.bin for those the
// program embeds); --check regenerates every asset in memory and compares it
// byte for byte with its file, naming each mismatch and every file below DIR
// that no generator makes; --preview writes DIR/NAME.png review sheets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/forge.h"
#include "core/png_writer.h"

namespace {

// Returns 2 so that main can hand the result straight back as its exit status for a wrong command
// line, apart from the 1 it gives when an asset fails. The --help branch drops this value and
// returns 0.
int usage(const char* why) {
    std::fprintf(stderr, "forge: %s\nusage: forge (--out DIR | --check DIR | --preview DIR) [--only NAME]\n", why);
    return 2;
}

bool readFile(const std::string& path, forge::Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const std::string& path, const forge::Bytes& bytes) {
    std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be written
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing before the test flushes the buffered bytes, so a full disk shows in the stream's
    // state. A failed open also stays set through the write and close, which is why one test at
    // the end covers all three steps.
    out.close();
    if (!out) std::fprintf(stderr, "forge: cannot write %s\n", path.c_str());
    return bool(out);
}

// Reports where two versions of an asset first differ and how much.
void describeMismatch(const std::string& name, const forge::Bytes& made, const forge::Bytes& stored) {
    // Only the part that both versions have is compared byte by byte; a difference in length shows
    // through the two sizes. For made 1 2 3 4 5 and stored 1 9 3 8, the common part is 4 bytes,
    // count ends at 2 and first at 1.
    std::size_t first = 0, count = 0;
    const std::size_t common = std::min(made.size(), stored.size());
    bool found = false;
    for (std::size_t i = 0; i < common; ++i) {
        if (made[i] != stored[i]) {
            if (!found) first = i;
            found = true;
            ++count;
        }
    }
    std::fprintf(stderr, "forge: %s is out of date: generated %zu bytes, stored %zu", name.c_str(), made.size(),
                 stored.size());
    // When one version is just the start of the other, nothing in the common part differs and
    // there is no offset to report.
    if (found) std::fprintf(stderr, ", %zu bytes differ, the first at offset %zu", count, first);
    std::fprintf(stderr, " (regenerate with forge --out assets)\n");
}

// The files below `dir` that no generator makes, by their relative paths.
std::vector<std::string> strayFiles(const std::string& dir, const std::set<std::string>& made) {
    std::vector<std::string> stray;
    std::error_code error;
    // The error code stands in for exceptions when the folder is opened and stepped through. A
    // folder that does not exist therefore gives an empty list.
    for (std::filesystem::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file()) continue;
        // Forward slashes on every platform, so that the path can match the spelling of
        // Generator::file.
        const std::string file = std::filesystem::relative(it->path(), dir).generic_string();
        if (!made.count(file)) stray.push_back(file);
    }
    // Directory iteration has no defined order; sorting keeps the report the same from run to run.
    std::sort(stray.begin(), stray.end());
    return stray;
}

}  // namespace

int main(int argc, char** argv) {
    enum class Mode { None, Out, Check, Preview } mode = Mode::None;
    std::string dir, only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that is the last argument has no value, so it falls through to the final
        // branch and is reported as incomplete.
        const bool hasValue = i + 1 < argc;
        if ((arg == "--out" || arg == "--check" || arg == "--preview") && hasValue) {
            if (mode != Mode::None) return usage("give one of --out, --check, --preview");
            mode = arg == "--out" ? Mode::Out : arg == "--check" ? Mode::Check : Mode::Preview;
            dir = argv[++i];
        } else if (arg == "--only" && hasValue) {
            only = argv[++i];
        } else if (arg == "--help") {
            usage("the asset generator");
            return 0;
        } else {
            return usage(("unknown or incomplete option " + arg).c_str());
        }
    }
    if (mode == Mode::None) return usage("give one of --out, --check, --preview");

    int failures = 0, done = 0;
    std::set<std::string> made;
    // One failing asset only raises the failure count, so a single run reports on the rest too.
    // The status at the end is 1 if anything failed.
    for (const forge::Generator& g : forge::generators()) {
        // Recorded before the --only filter, so the set names the files of all generators and not
        // just the chosen one.
        made.insert(g.file);
        if (!only.empty() && g.name != only) continue;
        ++done;
        const forge::Bytes bytes = g.make();
        const std::string file = dir + "/" + g.file;
        switch (mode) {
        case Mode::Out:
            if (writeFile(file, bytes))
                std::printf("%s: %zu bytes\n", file.c_str(), bytes.size());
            else
                ++failures;
            break;
        case Mode::Check: {
            forge::Bytes stored;
            if (!readFile(file, stored)) {
                std::fprintf(stderr, "forge: %s is missing (regenerate with forge --out assets)\n", file.c_str());
                ++failures;
            } else if (stored != bytes) {
                describeMismatch(g.name, bytes, stored);
                ++failures;
            }
            break;
        }
        case Mode::Preview:
            // An asset without a preview is skipped but still counts as done, so choosing it with
            // --only is no error.
            if (!g.preview) break;
            // Unlike writeFile, writePng creates no folders, so DIR must already exist.
            if (forge::writePng(dir + "/" + g.name + ".png", g.preview(bytes)))
                std::printf("%s/%s.png\n", dir.c_str(), g.name.c_str());
            else
                ++failures;
            break;
        case Mode::None: break;
        }
    }
    // A misspelt name would otherwise match nothing and end as a success.
    if (!only.empty() && done == 0) {
        std::fprintf(stderr, "forge: no asset named %s\n", only.c_str());
        return 2;
    }
    // Stray files count as failures only in a full check; a check of one asset leaves the rest of
    // the folder alone.
    if (mode == Mode::Check && only.empty()) {
        for (const std::string& file : strayFiles(dir, made)) {
            std::fprintf(stderr, "forge: %s/%s is made by no generator (remove it)\n", dir.c_str(), file.c_str());
            ++failures;
        }
    }
    if (mode == Mode::Check && failures == 0) std::printf("forge: %d assets up to date\n", done);
    return failures == 0 ? 0 : 1;
}
