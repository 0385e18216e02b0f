#pragma once

// The older build's forms of the DALI lamp record's copy and project-file element: the seven
// levels as bytes, set through the setters in bound order, and the older attribute set.

class TXmlElement;
class TXmlWriter;
class TDaliLamp;

void AssignOlderLamp(TDaliLamp& lamp, const TDaliLamp& source);
void SaveOlderLamp(const TDaliLamp& lamp, TXmlWriter& element);
// Levels outside 0..255 are refused (the element's reading stops with the error), except a
// scene that the current build never read (-1), which reads as 255, no level.
void LoadOlderLamp(TDaliLamp& lamp, const TXmlElement& element);
