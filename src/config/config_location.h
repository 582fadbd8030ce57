#pragma once

#include <QString>

// Where cfg.ini lives.
//
// The Windows tool keeps cfg.ini beside its executable, and engineers copy the whole folder
// from one PC to the next; a copied folder keeps working here too. An installed program
// cannot write beside itself, and a folder that is built anew loses what lies in it, so
// the file then lives in the user's configuration folder. In order:
//   1. the file named with --cfg;
//   2. cfg.ini beside the executable, when that folder is writable or the file is there;
//   3. cfg.ini in $XDG_CONFIG_HOME/vantrel/ (~/.config/vantrel/ when it is not set).
// The first time the user's cfg.ini is used, a cfg.ini beside the executable is copied
// there (the run command's build/cfg.ini, say); the old file stays where it was, and an
// existing user's cfg.ini is never overwritten.

// What the rule looks at, gathered by the caller.
struct ConfigPlaceFacts {
    QString option;              // the file named with --cfg, as an absolute path; or empty
    QString executableDirectory; // the folder of the running executable
    bool executableDirectoryWritable = false;
    bool besideExecutableExists = false; // cfg.ini in executableDirectory
    QString xdgConfigHome;               // $XDG_CONFIG_HOME as set; empty when unset
    QString homeDirectory;
    bool userFileExists = false; // cfg.ini in the user's configuration folder
};

struct ConfigPlace {
    QString path;            // the cfg.ini to use
    bool userFolder = false; // path is the user's cfg.ini: its folder is made when missing
    QString takeOverFrom;    // when not empty: copied to path before the first use
    bool operator==(const ConfigPlace&) const = default;
};

// The rule above, on the facts alone: it touches nothing on disk.
ConfigPlace chooseConfigPlace(const ConfigPlaceFacts& facts);

// cfg.ini in the user's configuration folder. An unset, empty or relative $XDG_CONFIG_HOME
// means ~/.config, as the XDG base directory rules say.
QString userConfigFile(const QString& xdgConfigHome, const QString& homeDirectory);

// The facts of this machine for the executable that runs now; a relative option is taken
// from the current folder.
ConfigPlaceFacts configPlaceFacts(const QString& option);

// Makes the chosen place ready: the user's configuration folder is made when missing and a
// take-over copies its file, never over an existing one. What went wrong is returned, for
// the caller to report; the file is then used as it is (or missing).
QString prepareConfigPlace(const ConfigPlace& place);

// The folder of the running executable, also before the application object exists.
QString runningExecutableDirectory();

// The cfg.ini every configuration operation uses: the one chosen at start, else the rule
// without --cfg, evaluated anew.
QString configFilePath();
void setConfigFilePath(const QString& path);

// Tests keep cfg.ini in a directory of their own; an empty text puts it back.
void setConfigDirectoryForTests(const QString& directory);
