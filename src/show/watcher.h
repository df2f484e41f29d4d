// A reader of the running show, such as a view of its card and song: it is
// handed what it may read once that exists and told before it goes. Nothing
// is ever read back from it, so the show runs the same with one or without.
#pragma once

namespace pc {
class Machine;
class Gf1;
}  // namespace pc

namespace show {

struct Show;

class Watcher {
public:
    virtual ~Watcher() = default;
    // By whoever builds the machine, before the program starts; `card` is
    // null when the machine has none.
    virtual void machineBuilt(const pc::Machine& machine, const pc::Gf1* card) = 0;
    // The show's state is made, and is about to go (also when the machine is
    // switched off in the middle).
    virtual void showBegins(const Show& show) = 0;
    virtual void showEnds() = 0;
};

}  // namespace show
