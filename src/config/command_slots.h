#pragma once

#include <QString>
#include <array>
#include <optional>

// One command of a configuration: its key in cfg.ini and its command row on the screen,
// numbered 1 to 9 from the top.
struct CommandSlot {
    const char* key;
    int row;
};

// The one assignment of keys to command rows, for reading and for writing alike. The file
// numbers the read-frequency row (sixth on the screen) "CMD_5" and the set-frequency row
// (fifth) "CMD_6"; the configurations already in use are written that way, so it stays.
inline constexpr std::array<CommandSlot, 9> kCommandSlots{{
    {"CMD_1", 1},
    {"CMD_2", 2},
    {"CMD_3", 3},
    {"CMD_4", 4},
    {"CMD_5", 6},
    {"CMD_6", 5},
    {"CMD_7", 7},
    {"CMD_8", 8},
    {"CMD_9", 9},
}};

// The first character that keeps a text from going into cfg.ini as it stands, or none. A
// line break would end the line early and put the rest of the text into the file as lines
// of its own, a NUL ends the text for the Windows tools, "]" ends a section name (isName),
// and a character outside Windows-1251 would be stored as "?" and read back as another
// text, or under another name.
struct Unstorable {
    enum class Kind { LineBreak, Nul, ClosingBracket, OutsideCp1251 };
    Kind kind;
    QString character; // OutsideCp1251: the character, a surrogate pair whole
};
std::optional<Unstorable> findUnstorable(const QString& text, bool isName);

// The same in words for the window's messages ("перевод строки"), or the empty text when
// nothing keeps the text out.
QString unstorableInName(const QString& name);
QString unstorableInCommand(const QString& command);
