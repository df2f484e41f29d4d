#include "host/app/headless.h"

namespace host {
namespace {

// Nothing to show: the frames go to whoever asked to see them.
class FrameTap final : public pc::Host {
public:
    explicit FrameTap(std::function<void(const pc::Frame&)> onFrame) : onFrame_(std::move(onFrame)) {}
    void presentFrame(const pc::Frame& frame) override {
        if (onFrame_) onFrame_(frame);
    }

private:
    std::function<void(const pc::Frame&)> onFrame_;
};

}  // namespace

Report playHeadless(const Config& config, const std::vector<std::string>& environment,
                    std::function<void(const pc::Frame&)> onFrame) {
    FrameTap tap(std::move(onFrame));
    return runSessionWithOutputs(sessionOptions(config, environment), [&](Problems&) { return &tap; });
}

}  // namespace host
