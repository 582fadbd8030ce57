#pragma once

#include <QString>
#include <stdexcept>

// The manual pages and vantrelctl's bash completion, made at build time by vantrel-docs
// (docs/CMakeLists.txt) from templates in docs/man and from the programs' own tables.
//
// A template is a page in roff with the program's version as @VERSION@, and lines that stand
// for what a table says:
//   @SYNOPSIS@         vantrelctl's subcommands, one usage line each
//   @COMMAND name@     a subcommand's heading (its usage) and its --help text; the lines
//                      after it until the next marker or request say more
//   @OPTION --name@    an option's heading (names and value) and, for vantrelctl, its line
//                      of --help and the subcommands that take it
//   @EXIT_STATUS@      vantrelctl's exit statuses
//   @PACKET_RULES@     the packet rules vantrelctl checks
// Every subcommand and option of the table must have its marker, once; a marker that names
// none is refused, so that the page and the program cannot drift apart.

class DocsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plain text as roff text: `x` in bold, the dashes of options as minus signs, backslashes and
// lines that would read as requests escaped.
QString roffText(const QString& text);

// A usage form ("read -p PORT [--save NAME]") as one line of roff: words and options in
// bold, values in italics.
QString roffForm(const QString& form);

// vantrelctl(1) from its template and vantrelctl's tables.
QString ctlManPage(const QString& pageTemplate, const QString& version);

// vantrel-board-sim(1) from its template and the options the board's --help lists.
QString simManPage(const QString& pageTemplate, const QString& version, const QString& simHelp);

// A page whose template has only @VERSION@.
QString plainManPage(const QString& pageTemplate, const QString& version);

// vantrelctl's bash completion, from its tables.
QString ctlBashCompletion(const QString& version);
