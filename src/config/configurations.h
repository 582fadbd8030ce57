#pragma once

#include "config/profile_file.h"
#include "console/command_rows.h"

#include <QString>

// Configurations of cfg.ini as whole sets of nine texts, for code that does not go through
// the window's edits (the command-line tool).

// Whether the file holds a section of that name, found as the profile functions find it:
// blanks around it dropped, letter case ignored.
bool configurationExists(const ProfileFile& file, const QString& name);

// The nine texts of a configuration, rows 1 to 9; a missing key reads as the empty text.
RowTexts readConfigurationTexts(const ProfileFile& file, const QString& name);

// Writes the nine texts, key by key in slot order (CMD_1 .. CMD_9). A write that fails
// raises its error with the keys before it in the file.
void writeConfigurationTexts(ProfileFile& file, const QString& name, const RowTexts& texts);
