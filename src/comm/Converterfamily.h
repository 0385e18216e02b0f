#pragma once

// A converter family as the program knows it: one descriptor per family folder, all of them
// listed in one array beside the factory (app/Converterfamilies). The family's models are the
// catalogue rows whose Family column names it; what differs per model is in those rows, what
// the family does is here. Nothing registers itself: the library is static, and a family that
// is not in the list does not exist.
//
// The family's pages live in its ui/ folder, above this floor: the shell reaches them by the
// page column of a model's row (app/Familypages), and a page polls in test mode through its own
// refresh steps.

#include "catalogue/Modelcatalogue.h"
#include "comm/Projectitem.h"
#include "comm/Trace.h"

#include <span>

class TBaseConverter;
class TReportWriter;

struct TConverterFamily {
    TFamilyId Id;
    const char* Name;
    // A new converter of one of the family's models: the row's class and the model's type code.
    // Null for a class the family does not make.
    TBaseConverter* (*Create)(TModelClass modelClass, int typeCode) = nullptr;
    // The kinds of project items its converters keep below them.
    std::span<const TItemKind> ItemKinds = {};
    // The family's part of a converter's pages in the printed project report, below its settings.
    void (*ReportSection)(TReportWriter& report, TBaseConverter& converter) = nullptr;
    // The trace files the family writes besides the Modbus frames every converter writes.
    std::span<const TTraceModule> TraceModules = {};
};

// A class of a family and how a converter of it is made.
struct TConverterClass {
    TModelClass Class;
    TBaseConverter* (*Create)(int typeCode);
};

template <class T> TBaseConverter* CreateConverterOf(int typeCode) { return new T(int16_t(typeCode)); }

// The family's create function over its classes: the converter of the class, null for a class
// not among them.
TBaseConverter* CreateConverterOfClass(std::span<const TConverterClass> classes, TModelClass modelClass,
                                       int typeCode);
