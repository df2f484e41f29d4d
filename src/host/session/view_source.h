// The view beside the picture, as the outputs and the hosts see it: a
// picture of its own (red, green, blue, alpha), drawn for the retrace
// happening now. What it shows and how it gathers it are not theirs to know.
#pragma once

#include <cstdint>
#include <span>

#include "pc/host.h"

namespace host {

struct ViewPicture {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;  // width x height x 4, rows top first
};

class ViewSource {
public:
    virtual ~ViewSource() = default;
    // The picture's size, the same for the whole run.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The view at the retrace `frame` began: ask from within the frame's
    // presentFrame (or a sink's frame), while it is the one happening. The
    // picture stays valid until the next ask.
    virtual ViewPicture viewAt(const pc::Frame& frame) = 0;
};

}  // namespace host
