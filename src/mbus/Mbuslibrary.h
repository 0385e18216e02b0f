#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "mbus/Mbusconverter.h"
#include "platform/Messagetext.h"

class TXmlElement;

// The two meter libraries, one per gateway group: the maker's file, which arrives with the
// program (and by web update) and is only read, and the user's file, to which stored meters are
// appended. The user's file lives in the per-user data folder: the program folder is not
// writable for an installed copy, and a writable one would let any local user change the
// program. An older user file beside the executable is still read, and the first write carries
// its entries over into the per-user file.
struct TMBusLibraryFiles {
    const char* MakerFile;
    const char* UserFile;
};

inline constexpr TMBusLibraryFiles OlderLibraryFiles{"mbus_meters.bxl", "mbus_meters_user.bxl"};
inline constexpr TMBusLibraryFiles Library2020Files{"mbus_meters2020.bxl", "mbus_meters_user2020.bxl"};

// What a library's two files hold, read apart from any library and its tree, so that a thread of
// its own can read it; the thread that owns the tree then puts it there (TMBusLibrary::Adopt).
struct TMBusLibraryShelf {
    QString Name;                                     // a manufacturer
    std::vector<std::unique_ptr<TMBusMeter>> Meters;
};
struct TMBusLibraryContent {
    std::vector<TMBusLibraryShelf> Maker, User;
    TProblemList Problems;
};

// A library file: UTF-16 XML, root "database" of type "MBUS METERS", "manufacturer" children with
// a "name", each holding "meter" elements as a project file writes them.
//
// Every file is read as untrusted input (the maker's comes by download): through the checking
// reader, one manufacturer at a time, and every meter on its own. What is bad is skipped and
// noted in Problems (file, line, what); everything else loads.
class TMBusLibrary {
public:
    explicit TMBusLibrary(const TMBusLibraryFiles& files);
    ~TMBusLibrary();
    TMBusLibrary(const TMBusLibrary&) = delete;
    TMBusLibrary& operator=(const TMBusLibrary&) = delete;

    TMBusMeters LibraryMeters;              // every meter read or stored; no practical limit
    std::vector<TTreeNode*> PendingMeters;  // stored, not yet written to the user's file
    TTreeNode* MakerRoot = nullptr;         // not owned
    TTreeNode* UserRoot = nullptr;          // not owned
    TProblemList Problems;                  // what reading skipped: one line each, the many counted

    QString MakerPath() const;       // beside the executable
    QString UserPath() const;        // in the per-user data folder
    QString OlderUserPath() const;   // where older versions kept the user's file

    // Reads the maker's file below makerRoot and the user's file (or the older one) below
    // userRoot; the nodes must outlive the library's meters.
    void Load(TTreeNode& makerRoot, TTreeNode& userRoot);
    // Reads one library file below the root: false for a missing file, a refused one, or a root
    // other than "database" of type "MBUS METERS" (then nothing is added). Never raises.
    bool LoadFromFile(const QString& path, TTreeNode& root);
    // The user's file that Load reads: UserPath(), or the older one while it does not exist.
    QString UserReadPath() const;
    // What Load reads, without a library object or tree (any thread); what is bad is skipped and
    // noted in Problems as Load notes it.
    static TMBusLibraryContent Read(const QString& makerPath, const QString& userPath);
    // Puts what Read gave below the roots, as Load would have read it there.
    void Adopt(TMBusLibraryContent content, TTreeNode& makerRoot, TTreeNode& userRoot);

    // A new manufacturer node below UserRoot.
    TTreeNode* AddManufacturer(const QString& name);
    // Copies the meter under the manufacturer node (a child of UserRoot) with the caption and
    // notes it as pending; returns the copy.
    TMBusMeter* StoreMeter(const TMBusMeter& meter, TTreeNode& manufacturer, const QString& caption);

    // Appends the pending meters to the user's file (each to the first manufacturer element of
    // its manufacturer's name, or to a new one) and writes it through a temporary file, so a
    // failed write leaves the old file whole. A missing file is created (also with nothing
    // pending). Raises an Exception naming the file when the file is not a library, cannot be
    // read or cannot be written; the pending meters then stay pending.
    void SaveToFile();
    void SaveToFile(const QString& path);

private:
    void AdoptShelves(std::vector<TMBusLibraryShelf>& shelves, TTreeNode& root);

    TMBusLibraryFiles Files;
};
