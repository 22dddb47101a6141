// The module's main job, one file at a time, in the order of calls that an
// image application keeps. Each says why it failed in `error` (one line,
// without the file name); an output file appears only on success.
#pragma once

#include <cstdint>
#include <string>

#include "files/safe_output.h"
#include "module/module_api.h"
#include "png_check/png_check.h"

namespace host {

// What fioReadHeader says about a PNG file, with the size of its palette,
// and the PNG's own form as the host's check read it.
struct PngFacts {
    ImageHeader header{};
    std::uint32_t paletteSize = 0;
    png_check::Report form;
};

struct DecodeOptions {
    bool partial = false;  // convert a damaged file as far as it goes
    OutputRules rules;
};

bool DescribePng(const ModuleApi& api, const std::string& path, PngFacts& facts,
                 std::string& error);

// fioReadHeader, a pixel block, fioSetWaitingCallback, fioReadDIBImg; then a
// BMP file. The name "-" is standard input or output. With `partial`, a
// damaged file is converted as far as it holds, and `note` says what was lost.
bool DecodeToBmp(const ModuleApi& api, const std::string& input, const std::string& output,
                 const DecodeOptions& options, std::string& note, std::string& error);

// A BMP file; then fioSaveHeader, fioSetWaitingCallback, fioSaveDIBImg.
// `note` says what the PNG does not keep (an alpha channel that was not opaque).
bool EncodeToPng(const ModuleApi& api, const std::string& input, const std::string& output,
                 const OutputRules& rules, std::string& note, std::string& error);

// Resolutions: dots per inch in the module's records, pixels per metre in
// files; 39.37 dots per metre per dot per inch, rounded to the nearest.
std::uint32_t PixelsPerMetre(std::int16_t dotsPerInch);
std::int16_t DotsPerInch(std::uint32_t pixelsPerMetre);

}  // namespace host
