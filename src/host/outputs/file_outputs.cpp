#include "host/outputs/file_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "host/outputs/output_file.h"
#include "host/outputs/shot_sink.h"
#include "host/outputs/trace_sink.h"
#include "host/outputs/wav_sink.h"
#include "host/session/stop_request.h"

namespace host {
namespace {

// Whether the folder takes the shots: a file of the longest name one will
// have on its way (its temporary, beside it) made there and removed at once.
// A permission test would not do: root passes it for any folder, also one
// that takes no files (/proc), and it knows nothing of the length of names.
int tryShotFile(const FileOutputOptions& options) {
    std::string longest;
    for (const double s : options.shotSeconds)
        for (const char* kind : {"shot", options.view ? "inspect" : "shot"})
            if (const std::string name = shotFileName(s, kind); name.size() > longest.size()) longest = name;
    std::string probe = options.shotDir + "/" + longest + ".XXXXXX";
    errno = 0;
    const int fd = mkstemp(probe.data());
    if (fd < 0) return errno != 0 ? errno : EIO;
    close(fd);
    unlink(probe.c_str());
    return 0;
}

}  // namespace

bool addFileOutputs(Fanout& fanout, const FileOutputOptions& options, const StopRequest& stop, Problems& problems) {
    // An output's open that a stop signal interrupted (a named pipe waiting
    // for its reader) is no problem of its own: the run ends with the signal's code.
    const auto interruptedByStop = [&](int error) { return error == EINTR && stop.asked(); };
    if (!options.shotSeconds.empty()) {  // first: it opens nothing, and a folder that cannot take them fails at once
        struct stat st {};
        errno = 0;
        int error = 0;
        if (stat(options.shotDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            error = errno != 0 ? errno : ENOTDIR;
        else
            error = tryShotFile(options);
        if (error != 0) {
            problems.add("cannot write shots into " + options.shotDir + because(error));
            return false;
        }
        fanout.add(makeShotSink(options.shotSeconds, options.shotDir, options.view));
    }
    if (!options.tracePath.empty()) {
        std::unique_ptr<Sink> trace = openTraceSink(options.tracePath);
        if (!trace) {
            const int error = errno;
            if (!interruptedByStop(error))
                problems.add("cannot write the trace file " + options.tracePath +
                             whyNotOpened(options.tracePath, error));
            return false;
        }
        fanout.add(std::move(trace));
    }
    if (!options.wavPath.empty()) {
        std::unique_ptr<Sink> wav = openWavSink(options.wavPath);
        if (!wav) {
            const int error = errno;
            if (!interruptedByStop(error))
                problems.add("cannot write the WAV file " + options.wavPath + whyNotOpened(options.wavPath, error));
            return false;
        }
        fanout.add(std::move(wav));
    }
    return true;
}

}  // namespace host
