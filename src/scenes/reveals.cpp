// The title and credits pages: bands of the two pictures copied to the screen
// and faded in from black through one of two colour banks, the fade-out that
// clears a page, and the credit lines that appear at once.
#include <cstdint>
#include <cstring>

#include "scenes/scenes.h"

namespace scenes {
namespace {

constexpr std::uint16_t kRowBytes = 320;
constexpr std::uint16_t kBankSize = 32;
constexpr std::uint16_t kCreditBandRows = 20;
// Adds or takes 32 from each of the four bytes of a word at once; exact
// because no picture pixel exceeds 31, so no byte carries into the next.
constexpr std::uint32_t kRaiseWord = 0x20202020u;

// Copies `bytes` (a multiple of 4) from `source` to the screen at `offset`,
// each pixel raised into bank 1.
void copyRaised(display::Screen& screen, std::uint16_t offset, const std::uint8_t* source, std::size_t bytes) {
    std::uint8_t* target = screen.window() + offset;
    for (std::size_t i = 0; i < bytes; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, source + i, 4);
        word += kRaiseWord;
        std::memcpy(target + i, &word, 4);
    }
}

// Takes the screen's pixels at `offset` back from bank 1 to bank 0.
void lower(display::Screen& screen, std::uint16_t offset, std::size_t bytes) {
    std::uint8_t* target = screen.window() + offset;
    for (std::size_t i = 0; i < bytes; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, target + i, 4);
        word -= kRaiseWord;
        std::memcpy(target + i, &word, 4);
    }
}

}  // namespace

void revealRegion(display::Display& d, const SceneData& data, const std::uint8_t* picture, std::uint16_t firstRow,
                  std::uint16_t rows, std::uint16_t screenRow, std::uint8_t bank, std::uint16_t retracesPerStep) {
    const std::uint8_t* source = picture + std::size_t(kRowBytes) * firstRow;
    const std::uint16_t offset = static_cast<std::uint16_t>(kRowBytes * screenRow);
    const std::size_t bytes = std::size_t(kRowBytes) * rows;
    // The band goes in while its bank is dark, so nothing shows yet.
    if (bank == 0)
        d.screen.copy(offset, source, bytes);
    else
        copyRaised(d.screen, offset, source, bytes);
    display::fadePalette(d, static_cast<std::uint8_t>(kBankSize * bank), retracesPerStep, data.greyPalette);
    // Both banks now hold the grey ramp, so moving the band back to bank 0
    // changes nothing visible and leaves bank 1 free for the next line.
    if (bank != 0) lower(d.screen, offset, bytes);
}

void revealGroupName(display::Display& d, const SceneData& data) {
    revealRegion(d, data, data.pictureA, 0, 62, 30, 0, 6);
}
void revealPresents(display::Display& d, const SceneData& data) {
    revealRegion(d, data, data.pictureA, 63, 20, 100, 1, 3);
}
void revealIntroCalled(display::Display& d, const SceneData& data) {
    revealRegion(d, data, data.pictureA, 85, 20, 40, 0, 6);
}
void revealTitle(display::Display& d, const SceneData& data) {
    revealRegion(d, data, data.pictureA, 105, 80, 60, 1, 6);
}
void revealCredits(display::Display& d, const SceneData& data) {
    revealRegion(d, data, data.pictureB, 23, 25, 23, 0, 2);
}

void fadeOutAndClear(display::Display& d, const SceneData& data) {
    display::fadePalette(d, 0, 2, data.blackPalette);
    // Entries 0-63: bank 1, left lit by a bank-1 reveal, is dark again too.
    display::setPalette(d, data.blackPalette, 2 * kBankSize * 3);
    d.screen.fill(0, 0, display::Screen::kVisibleBytes);
}

void showCreditBand(display::Display& d, const SceneData& data, std::uint8_t band) {
    if (band < 1 || band > CreditBandRows.size()) return;
    display::waitRetrace(d, 1);
    const std::uint16_t offset = static_cast<std::uint16_t>(kRowBytes * CreditBandRows[band - 1]);
    d.screen.copy(offset, data.pictureB + offset, std::size_t(kRowBytes) * kCreditBandRows);
}

}  // namespace scenes
