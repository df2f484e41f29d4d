// What --version says: the program's version and the commit it was built
// from, and the versions of the libraries it runs with (not the ones it was
// compiled against).
#pragma once

#include <string>

namespace host {

extern const char* const kBuildVersion;  // the project's version, e.g. 0.1.0
extern const char* const kBuildCommit;  // empty when the build had no git checkout

std::string versionText();

}  // namespace host
