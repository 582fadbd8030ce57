#pragma once

#include "config/profile_file.h"
#include "console/command_rows.h"

#include <QString>

// Configurations of cfg.ini as whole sets of nine texts, for the window and the command-line
// tool alike.

// Whether the file holds a section of that name, found as the profile functions find it:
// blanks around it dropped, letter case ignored.
bool configurationExists(const ProfileFile& file, const QString& name);

// The nine texts of a configuration, rows 1 to 9, from one read of the file; a missing key
// reads as the empty text.
RowTexts readConfigurationTexts(const ProfileFile& file, const QString& name);

// What a save does when the file already holds a configuration of that name.
enum class ExistingConfiguration {
    Replace, // its nine keys get the new texts
    Keep,    // nothing is written and the save says so
};

// Writes the nine texts in one replace of the file, keys CMD_1 .. CMD_9 in slot order: the
// file afterwards is byte for byte what nine single-key writes give, and never holds some of
// the nine without the others. Whether the name exists is decided on the file as it is
// under the writers' lock. Returns false when it kept an existing configuration. Raises
// what ProfileFile::change raises; the file then keeps what it held.
bool writeConfigurationTexts(ProfileFile& file, const QString& name, const RowTexts& texts,
                             ExistingConfiguration existing = ExistingConfiguration::Replace);
