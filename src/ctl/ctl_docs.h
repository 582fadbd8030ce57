#pragma once

#include <QString>
#include <stdexcept>

// The manual pages and vantrelctl's bash completion, made at build time by vantrel-docs
// (docs/CMakeLists.txt) from templates in docs/man and from the programs' own tables.
//
// A template is a page in roff with the program's version as @VERSION@, and lines that stand
// for what a table says. vantrelctl(1):
//   @SYNOPSIS@         the subcommands, one usage line each
//   @COMMANDS@         every subcommand in the table's order: its usage and its --help text
//   @OPTIONS@          every option: its names and value, its line of --help, the
//                      subcommands that take it
//   @EXIT_STATUS@      the exit statuses
//   @PACKET_RULES@     the packet rules vantrelctl checks
//   @NOTE name@        the lines after it, up to the next marker or .SH, follow the entry of
//                      the subcommand or option (by its long name) in the page
// so that a new subcommand or option needs nothing in the template; a note for a name the
// tables do not have stops the build. vantrel-board-sim(1):
//   @SYNOPSIS@         the options of the board's --help
//   @OPTION --name@    an option's heading, its paragraph following it in the template;
//                      every option of --help needs its line, once
// A marker twice, a marker missing, or one that names nothing is refused, so that a page and
// its program cannot drift apart.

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
