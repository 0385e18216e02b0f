#pragma once

// The colour controls of a device-type 8 lamp without their widgets: the sliders with their
// value texts and swatches, the device operations of the colour, scene and power-on buttons,
// the step frames, and how the typed scene levels, scene colours and power-on colours reach the
// lamp object. The lamp page builds its controls from these tables.

#include "dali/Dalilampentry.h"

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

class TDaliConverter;
class TDaliLamp;
struct DaliValueWidth;

// ---- sliders -------------------------------------------------------------------------------------

enum class TDt8SliderKind { Tc, Channel, Primary, Coordinate, Brightness };

// One slider: its value text, swatch (null: none), range and the double-click entry.
struct TDt8SliderRow {
    const char* Slider;
    const char* ValueText;
    const char* Swatch;
    int Maximum;
    TDt8SliderKind Kind;
    int Channel;          // Channel: 0 red .. 5 free colour; Primary: 0..5
    const char* Caption;  // of the entry box
    const char* Prompt;
};
// Tc, red, green, blue, white, amber, free colour, primary N 0..5, x, y, brightness.
std::span<const TDt8SliderRow> Dt8SliderRows();
const TDt8SliderRow& Dt8Slider(const char* name);
// The slider's value text for a position ("370->2700K", "127->50.0%", "65280->MASK",
// "32768->0.50000"); percentages with the user's decimal separator.
QString Dt8SliderText(const TDt8SliderRow& row, int position);
// The swatch colour (red in bits 0-7); fuchsia for MASK.
uint32_t Dt8SliderColour(const TDt8SliderRow& row, int position);
// The mix swatch of red, green and blue: a masked channel gives nothing.
uint32_t Dt8RgbMixColour(int red, int green, int blue);
// A double-click answer: nullopt for an empty answer (nothing changes); raises for one that is
// no whole number.
std::optional<int> Dt8EntryNumber(const QString& answer);

// The positions of the sliders, by their row index in Dt8SliderRows.
using TDt8SliderPositions = std::array<int, 16>;
enum : int {
    Dt8SliderTc, Dt8SliderRed, Dt8SliderGreen, Dt8SliderBlue, Dt8SliderWhite, Dt8SliderAmber, Dt8SliderFree,
    Dt8SliderPrimary0, Dt8SliderX = Dt8SliderPrimary0 + 6, Dt8SliderY, Dt8SliderBrightness,
};

// ---- device operations -------------------------------------------------------------------------

enum class TDt8Operation {
    ReadColours, SetTc, SetRgb, SetWaf, SetRgbwaf, SetPrimary, SetXy,
    ReadScenes, WriteScenes, ReadSceneColours, WriteSceneColours,
    ReadInit1, ReadInit2, ReadInit3, ReadInit4, WriteTcLimits,
};
enum class TDt8Area { Colour, SceneBox, Scenes, Init };

// One read, write or set button: its texts, how it opens the gateway and what it runs.
struct TDt8OperationRow {
    const char* Button;
    const char* Caption;
    TDt8Area Area;
    const char* Log;
    const char* Running;
    const char* Success;
    const char* Error;
    bool FullOpen;       // OpenDali(false, true); else Open(false)
    TDt8Operation Operation;
    bool Wide;
    int Channel;         // SetPrimary: 0..5
    bool Hidden;
};
std::span<const TDt8OperationRow> Dt8OperationRows();
const TDt8OperationRow* FindDt8Operation(const QString& button);
// Runs the button's lamp operation on an opened gateway with the slider positions.
void RunDt8Operation(TDaliConverter& dali, int lampIndex, const TDt8OperationRow& row,
                     const TDt8SliderPositions& positions);

// ---- raw frames ------------------------------------------------------------------------------------

// A step button and the device-type 8 command it sends to the short address.
struct TDt8StepRow {
    const char* Button;
    const char* Caption;
    int Command;
};
std::span<const TDt8StepRow> Dt8StepRows();
// ENABLE DEVICE TYPE 8, sent before every step command.
inline constexpr uint16_t Dt8EnableFrame = 0xC108;
// The addressed command frame of a short address.
constexpr uint16_t Dt8StepFrame(int shortAddress, int command) { return uint16_t(shortAddress * 512 + 256 + command); }
// The direct arc power frame of a short address.
constexpr uint16_t DirectLevelFrame(int shortAddress, int level) { return uint16_t(shortAddress * 512 + level); }
// Open (full), the frames once each, close on every path.
void SendDt8Frames(TDaliConverter& dali, std::initializer_list<uint16_t> frames);

// ---- scene levels ----------------------------------------------------------------------------------

// The sixteen scene edits of the lamp page converted for the write in the width (8 or 16): a
// level, MASK or -1 with its width tag. An edit that still holds the text the page put there
// keeps the lamp's level and width tag (read back as they stand, those texts would be read as
// raw levels and refused for scenes that did not answer). False at the first refusal (shown
// through the sink): then nothing is to be stored.
struct TDt8SceneLevel {
    int32_t Level;
    int32_t Width;
};
bool Dt8SceneLevels(const TDaliLamp& lamp, const std::array<QString, 16>& texts, int width,
                    std::array<TDt8SceneLevel, 16>& levels, const TDaliRefusalSink& refuse);

// ---- set buttons -----------------------------------------------------------------------------------

using TDaliEntryRule = bool (*)(const QString& name, const QString& text, const QString& current, int32_t& result,
                                int width, const TDaliRefusalSink& refuse);

// One edit of a set button: its name, the colour index of its value and the name in refusals.
struct TDt8EntryEdit {
    const char* Edit;
    int Colour;
    const char* ValueName;
    DaliValueWidth& (*Field)(TDaliLamp& lamp);   // init values; null for scene colours
};
struct TDt8SetRow {
    const char* Button;
    const char* Caption;
    TDt8Area Area;
    TDaliEntryRule Rule;
    std::array<TDt8EntryEdit, 6> Edits;
    int EditCount;
};
std::span<const TDt8SetRow> Dt8SetRows();
const TDt8SetRow* FindDt8Set(const QString& button);
// The texts of the row's edits, in the row's order.
using TDt8EditTexts = std::array<QString, 6>;
// Scene colours: each checked scene (in scene order), each edit, the scene's own long text as
// the current text, the lamp's DT8_DataMode as width.
void ApplyDt8SceneColours(TDaliLamp& lamp, const TDt8SetRow& row, const std::array<bool, 16>& checked,
                          const TDt8EditTexts& texts, const TDaliRefusalSink& refuse);
// Init values: each edit against its field's long text; a new value takes DT8_DataMode as tag.
void ApplyDt8InitValues(TDaliLamp& lamp, const TDt8SetRow& row, const TDt8EditTexts& texts,
                        const TDaliRefusalSink& refuse);

// The edits of the Scenes tab by colour index 0..14.
extern const std::array<const char*, 15> Dt8SceneEdits;
