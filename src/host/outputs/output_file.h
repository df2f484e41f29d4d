// One output file's life, the same for every output that writes a file (the
// trace, the WAV, the video): opened as the run is set up, without emptying
// it, so that a run that fails before its show leaves the file as it was;
// emptied as the show starts; and, when the show never starts, removed if
// this run made it. Only a plain file is ever emptied or removed, never a
// device, a pipe or a link. A name that stands for a descriptor the program
// was given (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is that
// descriptor, as the shell set it up: written at its offset, never emptied.
// A plain file (not a given one) is locked while it is open, so that two runs
// never write one file: the second fails to open it, with EBUSY.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace host {

// The descriptor an output's name stands for (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N), or -1 for any other name.
int givenDescriptor(const std::string& path);

// The end of the line that says why `path` could not be opened (": " and
// the reason): for EBUSY, that another run is writing it, and which.
std::string whyNotOpened(const std::string& path, int error);

class OutputFile {
public:
    explicit OutputFile(std::string path = {}) : path_(std::move(path)) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // closes the stream, if it is still open

    // Opens the file for writing as a stream, without emptying it: false
    // with errno. Opening a named pipe waits for its reader; a stop signal
    // meanwhile gives EINTR. A given descriptor that is closed (or open only
    // for reading) gives EBADF; a file another run is writing, EBUSY.
    bool open();
    // The show starts: a plain file is emptied, once (a pipe or a device has
    // nothing to empty). 0, or the errno.
    int begin();
    // Closes the stream: 0, or the errno of the failed close.
    int close();
    // The run failed before its show: the stream is closed (nothing was
    // written into it), and the file removed if this run made it.
    void discard();

    std::FILE* stream() const { return stream_; }
    bool isOpen() const { return stream_ != nullptr; }
    bool plain() const { return plain_; }  // a plain file, not a pipe or a device
    bool given() const { return given_; }  // a descriptor the program was given: never emptied nor cut
    bool created() const { return created_; }  // by this run: it was not there before
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    bool created_ = false;
    bool plain_ = false;
    bool given_ = false;
    bool begun_ = false;
};

}  // namespace host
