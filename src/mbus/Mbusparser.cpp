#include "mbus/Mbusparser.h"

TMBusParser GlobalMBusParser;

void TMBusTrace::Line(std::string_view text) const { if (Sink) Sink(Context, text); }
TMBusParser::TMBusParser() {}
uint16_t TMBusParser::BuildShortFrame(std::span<uint8_t>, uint8_t, uint8_t) { return 0; }
uint16_t TMBusParser::BuildAddressChangeFrame(std::span<uint8_t>, uint8_t, uint8_t) { return 0; }
uint16_t TMBusParser::BuildApplicationResetFrame(std::span<uint8_t>, uint8_t) { return 0; }
uint16_t TMBusParser::BuildSecondaryAddressFrame(std::span<uint8_t>, uint64_t) { return 0; }
int TMBusParser::CheckAck(const uint8_t*, int) { return 0; }
int TMBusParser::ParseLongFrame(const uint8_t*, int) { return 0; }
uint64_t TMBusParser::GetSecondaryAddress() const { return 0; }
void TMBusParser::DecodeHeader12(const uint8_t*, int) {}
void TMBusParser::DecodeHeader4(const uint8_t*, int) {}
const char* TMBusParser::MBusDataTypeName(int) { return "NO DATA"; }
const char* TMBusParser::ModbusDataTypeName(int) { return "NO DATA"; }
int TMBusParser::ModbusRegisterCount(int, int) { return 0; }
uint8_t TMBusParser::DefaultModbusDataType(int, std::string_view) { return 0; }
int TMBusParser::MBusDataSizeClass(int) { return 2; }
void TMBusParser::DecodeVariableData(const uint8_t*, int32_t) {}
void TMBusParser::AppendDescription(TVariableDataBlock&, std::string_view) {}
TMBusText TMBusParser::ReversedText(const uint8_t*, int) { return {}; }
TMBusText TMBusParser::RecordUnitText(const TVariableDataBlock&) const { return {}; }
TMBusText TMBusParser::RecordDescription(const TVariableDataBlock&, std::string_view, std::string_view) const { return {}; }
TMBusText TMBusParser::CombinableVifeUnitText(uint8_t) const { return {}; }
void TMBusParser::TraceFrame(std::string_view, const uint8_t*, int, std::span<const std::pair<int, int>>) {}
