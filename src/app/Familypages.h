#pragma once

// The family pages the main window shows, by kind, and where each comes from: one factory per
// page class of a family folder.

class QWidget;
class TConverterFamilyPage;
class TFamilyPage;
class TPageHost;

// The family pages of the converter page, in the order of its page stack.
enum class TPageKind {
    None,   // no family page: the page shown last stays
    MBus,
    Dali,
    Eib,
    DMX,
    RI2,
    DI4,
    KNX,
    KNX_MBMASTER,
    ENOCEAN,
    RTD2,
    RO1,
    SLIMIOs,
    LED1,
    BIGIOs,
};
constexpr int PageKindCount = int(TPageKind::BIGIOs) + 1;

// The family page of a model: the one dispatch from a type code to a page.
TPageKind PageKindOf(int typeCode);

// A new family page of the kind, parented to parent; null for TPageKind::None.
TConverterFamilyPage* CreateFamilyPage(TPageKind kind, TPageHost& host, QWidget* parent);

// The pages of the items of a converter (nodes below it in the project tree).
enum class TNodePageKind { MBusMeter, DaliLamp, EibGroup, DaliDevice };
constexpr int NodePageKindCount = int(TNodePageKind::DaliDevice) + 1;

TFamilyPage* CreateNodePage(TNodePageKind kind, TPageHost& host, QWidget* parent);
