/*
 * Builds roff manual pages and a bash completion script, as strings, from the subcommand and
 * option tables and from page templates. A page goes through expandTemplate, which hands each
 * marker line to a callback belonging to that page and then checks that the expected markers
 * appeared. ctlManPage takes the notes out first, since their marker lines would otherwise reach
 * its callback. Table text passes through roffText (sentences) or roffForm (usage forms) on its
 * way into a page. The completion has no template file: its script is a literal here, filled from
 * the same tables.
 */
#include "ctl/ctl_docs.h"

#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace {

// A line of a synopsis that breaks only before a group in brackets or parentheses, never
// between an option and its value.
QString synopsisLine(const QString& roff) {
    // Matches a blank unless "[" or "(" follows it. In "read -p PORT [--save NAME]" only the blank
    // before "[" stays a possible break; the one inside the brackets is glued too.
    static const QRegularExpression blank(QStringLiteral(" (?![[(])"));
    return QString(roff).replace(blank, QStringLiteral("\\ "));
}

// A sentence of --help (lower case, no full stop) as a sentence of the man page.
QString sentence(const QString& text) {
    QString result = text.trimmed();
    // An empty text has no first character to change; it comes out as a lone full stop.
    if (!result.isEmpty())
        result[0] = result[0].toUpper();
    return result + QLatin1Char('.');
}

// What a marker line stands for; raises DocsError for a marker it does not know.
using Expansion = std::function<QString(const QString& word, const QString& argument)>;

// The template with every marker line expanded and @VERSION@ filled in. Every name in
// `expected` (its markers' "WORD argument") must be expanded exactly once.
QString expandTemplate(const QString& pageTemplate, const QString& version, const Expansion& expand,
                       const QStringList& expected) {
    // Anchored at both ends, so only a marker that fills its line is expanded. The second group is
    // empty for a marker without an argument.
    static const QRegularExpression marker(QStringLiteral("^@([A-Z_]+)(?: (\\S+))?@$"));
    QStringList lines;
    QStringList seen;
    for (const QString& line : pageTemplate.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = marker.match(line);
        // @VERSION@ alone on a line has the form of a marker too. It is left for the replacement
        // below and may appear any number of times.
        if (!match.hasMatch() || match.captured(1) == QLatin1String("VERSION")) {
            lines << line;
            continue;
        }
        // Trimmed because a marker without an argument would otherwise leave "SYNOPSIS " with a
        // blank at its end, which matches nothing in `expected`.
        const QString key = (match.captured(1) + QLatin1Char(' ') + match.captured(2)).trimmed();
        if (seen.contains(key))
            throw DocsError("the template has " + line.toStdString() + " twice");
        seen << key;
        // The expansion may hold many lines. The loop runs over the template's own lines, so a
        // marker inside expanded text is not expanded in turn.
        lines << expand(match.captured(1), match.captured(2));
    }
    // Duplicates were refused in the loop, so being seen here means exactly once.
    for (const QString& key : expected) {
        if (!seen.contains(key))
            throw DocsError("the template has no line @" + key.toStdString() + "@");
    }
    QString page = lines.join(QLatin1Char('\n'));
    // Done on the joined page, so @VERSION@ is also filled in within a sentence or within text
    // that came from a table.
    page.replace(QLatin1String("@VERSION@"), version);
    // Catches what the anchored pattern passed over, such as "see @OPTIONS@ below", which would
    // otherwise be printed as it stands. It has to run after the version is filled in, or
    // @VERSION@ itself would be refused.
    static const QRegularExpression leftOver(QStringLiteral("@[A-Z_]+( [^@\\s]+)?@"));
    if (const QRegularExpressionMatch left = leftOver.match(page); left.hasMatch())
        throw DocsError("a marker inside a line: " + left.captured().toStdString());
    return page;
}

// Being noreturn lets an expansion callback end in this call without returning a string.
[[noreturn]] void unknownMarker(const QString& word, const QString& argument) {
    throw DocsError(("no such table entry: @" + word + ' ' + argument + '@').toStdString());
}

// ---- vantrelctl's tables ----

QString optionHead(const CtlOption& option) {
    // Gives "-p, --port PORT" for an option with a value; a flag, whose value is nullptr, gets its
    // names alone.
    QString head = option.names.join(QStringLiteral(", "));
    if (option.value)
        head += QLatin1Char(' ') + QLatin1String(option.value);
    return head;
}

// The literal words a subcommand takes after its name ("show", "check" of configs), each
// with whether a configuration name follows it in the form.
QMap<QString, bool> literalWords(const CtlCommand& command) {
    // Brackets, bars and blanks only separate tokens, so an optional word is found like any other.
    static const QRegularExpression token(QStringLiteral("[A-Za-z0-9-]+"));
    QStringList tokens;
    for (auto it = token.globalMatch(QLatin1String(command.form)); it.hasNext();)
        tokens << it.next().captured();
    QMap<QString, bool> words;
    // Starts at 1 because the first token of a form is the subcommand's own name.
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString& word = tokens[i];
        // Options start with a dash, and a token with a capital in it stands for a value.
        if (word.startsWith(QLatin1Char('-')) || word != word.toLower())
            continue;
        // A token right after an option that takes a value is that value, even in lower case.
        // After a flag, or after another word, it is a literal.
        const CtlOption* before = findCtlOption(tokens[i - 1]);
        // value() gives an empty string past the end, so a last word maps to false. In a form such
        // as "configs show NAME | check", show maps to true and check to false.
        if (!before || !before->value)
            words.insert(word, tokens.value(i + 1) == QLatin1String("NAME"));
    }
    return words;
}

// Which subcommands take an option, as a sentence after its description.
QString takenBy(const CtlOption& option) {
    // The general options belong to every subcommand, so a list of names would say nothing.
    if (option.everyCommand)
        return QString();
    QStringList names;
    QStringList boardCommands; // those that take --port
    for (const CtlCommand& command : ctlCommandTable()) {
        const QString name = QStringLiteral("\\fB%1\\fR").arg(QLatin1String(command.name));
        if (takesOption(command, option))
            names << name;
        if (command.options.contains(QLatin1String("--port")))
            boardCommands << name;
    }
    // Both lists are filled in one pass in table order, so equal lists mean exactly the
    // subcommands that take --port, and one sentence replaces the names.
    if (names == boardCommands)
        return QStringLiteral("\nTaken by every subcommand that talks to the board.");
    // takeLast needs a name to take, so an option that is not general must stand in at least one
    // subcommand's row. Names a, b and c read "a, b and c"; a single name stands alone.
    const QString last = names.takeLast();
    return QStringLiteral("\nTaken by %1.")
        .arg(names.isEmpty() ? last
                             : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

// The notes of a template: "@NOTE name@" and the lines after it up to the next marker line
// or heading, by the name of the subcommand or option (its long name) they add to. They are
// taken out of the template.
QMap<QString, QString> takeNotes(QString& pageTemplate) {
    static const QRegularExpression note(QStringLiteral("^@NOTE (\\S+)@$"));
    QMap<QString, QString> notes;
    QStringList kept;
    // Points into the map. It is set again at each insertion, so no pointer from before the map
    // grew is used.
    QString* open = nullptr; // the note whose lines follow
    for (const QString& line : pageTemplate.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = note.match(line); match.hasMatch()) {
            // Without this, the lines of a second note would silently be added to the first.
            if (notes.contains(match.captured(1)))
                throw DocsError("the template has " + line.toStdString() + " twice");
            // The entry is created even when no lines follow, so an empty note must still name
            // something in the tables.
            open = &notes[match.captured(1)];
            continue;
        }
        // The line that closes a note is not part of it and falls through to the kept lines. Other
        // requests, such as .PP, stay in the note.
        if (line.startsWith(QLatin1Char('@')) || line.startsWith(QLatin1String(".SH")))
            open = nullptr;
        // Every line brings its own leading line break, so a note can be appended directly to a
        // finished entry.
        if (open)
            *open += QLatin1Char('\n') + line;
        else
            kept << line;
    }
    pageTemplate = kept.join(QLatin1Char('\n'));
    return notes;
}

// .TP takes the next line as the tag and what follows as the indented body, so the form has to
// stay on one line. Both texts go in by one arg() call, which fills the places in a single pass: a
// "%2" within the form would not be taken for a place.
QString commandEntry(const CtlCommand& command) {
    return QStringLiteral(".TP\n%1\n%2")
        .arg(roffForm(QLatin1String(command.form)),
             roffText(QString::fromUtf8(command.details).trimmed()));
}

// takenBy is either empty or starts with its own line break, hence no separator before the last
// place.
QString optionEntry(const CtlOption& option) {
    return QStringLiteral(".TP\n%1\n%2%3")
        .arg(roffForm(optionHead(option)), roffText(sentence(QString::fromUtf8(option.help))),
             takenBy(option));
}

// Each subcommand gets its own .SY and .YS pair, so that a long form is wrapped and indented apart
// from the next.
QString ctlSynopsis() {
    QStringList lines;
    for (const CtlCommand& command : ctlCommandTable())
        lines << QStringLiteral(".SY vantrelctl\n%1\n.RI [ options ]\n.YS")
                     .arg(synopsisLine(roffForm(QLatin1String(command.form))));
    // These last two usages belong to no row of the table and are therefore spelled out.
    lines << QStringLiteral(".SY vantrelctl\n.I COMMAND\n.B \\-\\-help\n.YS");
    lines << QStringLiteral(".SY vantrelctl\n.RB [ \\-\\-help | \\-\\-version ]\n.YS");
    return lines.join(QLatin1Char('\n'));
}

// The number goes in first by a separate arg() call; as digits only, it cannot bring in a place
// mark that the second call would fill by mistake.
QString ctlExitStatuses() {
    QStringList lines;
    for (const ExitStatus& status : kExitStatuses)
        lines << QStringLiteral(".TP\n.B %1\n%2")
                     .arg(status.code)
                     .arg(roffText(sentence(QString::fromUtf8(status.meaning))));
    return lines.join(QLatin1Char('\n'));
}

// ---- The bash completion ----

// Words for a bash script: in single quotes where they hold anything but plain characters.
QString shellWords(const QStringList& words) {
    // compgen -W honours quotes when it splits its list, so a choice with a blank in it stays one
    // entry of that list. A word passed here must not hold a single quote itself.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.,+/=-]*$"));
    QStringList quoted;
    for (const QString& word : words)
        quoted << (plain.match(word).hasMatch() ? word
                                                : QLatin1Char('\'') + word + QLatin1Char('\''));
    return quoted.join(QLatin1Char(' '));
}

// The branch adds only the closing ";;", so a body that should end the completion has to bring its
// own return.
QString caseBranch(const QStringList& patterns, const QString& body) {
    return QStringLiteral("    %1) %2 ;;\n").arg(patterns.join(QStringLiteral(" | ")), body);
}

} // namespace

// The order of the steps matters. Backslashes are doubled into \e first, because the later steps
// add backslashes that have to stay roff escapes; leading dots and quotes are looked for last, on
// the lines as they will be printed.
QString roffText(const QString& text) {
    QString roff = text;
    roff.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    // A dash that starts a word is an option's (or standard error's "-"): a minus sign, so
    // that it can be copied.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])-[\\w-]*"));
    QString escaped;
    qsizetype from = 0;
    // A match runs from the first dash to the end of the word, so the inner dashes are changed
    // too: "--no-verify" becomes "\-\-no\-verify". In "read-only" the dash follows a letter and
    // stays a hyphen.
    for (auto it = option.globalMatch(roff); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        escaped += roff.mid(from, match.capturedStart() - from);
        escaped += match.captured().replace(QLatin1Char('-'), QLatin1String("\\-"));
        from = match.capturedEnd();
    }
    escaped += roff.mid(from);
    // In the replacement, \1 is the text between the backquotes, while \f is no group reference
    // and passes through to roff. A backquote without a partner stays as it is.
    static const QRegularExpression quoted(QStringLiteral("`([^`]*)`"));
    escaped.replace(quoted, QStringLiteral("\\fB\\1\\fR"));
    QStringList lines = escaped.split(QLatin1Char('\n'));
    // roff reads a line that begins with "." or "'" as a request and would not print it. \& has no
    // width and only moves that character away from the start.
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QLatin1String("\\&"));
    }
    return lines.join(QLatin1Char('\n'));
}

// Only words are changed; brackets, bars and blanks between them are copied as they stand, which
// is what synopsisLine relies on to find the groups.
QString roffForm(const QString& form) {
    static const QRegularExpression word(QStringLiteral("-*[A-Za-z0-9][A-Za-z0-9_-]*"));
    QString roff;
    qsizetype from = 0;
    for (auto it = word.globalMatch(form); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        roff += form.mid(from, match.capturedStart() - from);
        QString text = match.captured();
        // Judged before the dashes are escaped, since an escaped option starts with a backslash.
        // "PORT" is a value and "read" is not; a word of digits alone counts as a value, as upper
        // case does not change it.
        const bool value = !text.startsWith(QLatin1Char('-')) && text == text.toUpper();
        text.replace(QLatin1Char('-'), QLatin1String("\\-"));
        roff += QStringLiteral("\\f%1%2\\fR").arg(value ? 'I' : 'B').arg(text);
        from = match.capturedEnd();
    }
    return roff + form.mid(from);
}

QString ctlManPage(const QString& pageTemplate, const QString& version) {
    static const QRegularExpression formOption(QStringLiteral("(?<![\\w-])-[-\\w]+"));
    // Checked before anything is expanded: an option named in a form must exist and be in that
    // subcommand's row, or the page would promise what the parser refuses.
    for (const CtlCommand& command : ctlCommandTable()) {
        for (auto it = formOption.globalMatch(QLatin1String(command.form)); it.hasNext();) {
            const QString name = it.next().captured();
            const CtlOption* option = findCtlOption(name);
            if (!option || !takesOption(command, *option))
                throw DocsError(QStringLiteral("the usage of %1 names %2, which it does not take")
                                    .arg(QLatin1String(command.name), name)
                                    .toStdString());
        }
    }
    QString page = pageTemplate;
    // Works on a copy and has to come before expandTemplate, where a @NOTE line would count as an
    // unknown marker.
    QMap<QString, QString> notes = takeNotes(page);
    // Takes each note out of the map as its entry is written. What is left afterwards names
    // nothing in the tables. An entry without a note gets the empty string that take() returns for
    // a missing key.
    const auto expand = [&notes](const QString& word, const QString& argument) -> QString {
        if (!argument.isEmpty())
            unknownMarker(word, argument);
        QStringList entries;
        if (word == QLatin1String("COMMANDS")) {
            for (const CtlCommand& command : ctlCommandTable())
                entries << commandEntry(command) + notes.take(QLatin1String(command.name));
        } else if (word == QLatin1String("OPTIONS")) {
            // Notes are found by the last name in the row, which is the long one, so a note for
            // "-p" would be left over. Subcommands and options share the map; the leading dashes
            // keep them apart.
            for (const CtlOption& option : ctlOptionTable())
                entries << optionEntry(option) + notes.take(option.names.last());
        } else if (word == QLatin1String("SYNOPSIS")) {
            entries << ctlSynopsis();
        } else if (word == QLatin1String("EXIT_STATUS")) {
            entries << ctlExitStatuses();
        } else if (word == QLatin1String("PACKET_RULES")) {
            entries << roffText(ctlPacketRules());
        } else {
            unknownMarker(word, argument);
        }
        return entries.join(QLatin1Char('\n'));
    };
    page = expandTemplate(page, version, expand,
                          {"SYNOPSIS", "COMMANDS", "OPTIONS", "EXIT_STATUS", "PACKET_RULES"});
    // Tells something only once both @COMMANDS@ and @OPTIONS@ have been expanded, which the
    // expected list above makes sure of.
    if (!notes.isEmpty())
        throw DocsError("a note for no subcommand or option: @NOTE " +
                        notes.firstKey().toStdString() + '@');
    return page;
}

QString simManPage(const QString& pageTemplate, const QString& version, const QString& simHelp) {
    // "  --name VALUE   what it does": the options as the board's table has them.
    static const QRegularExpression line(QStringLiteral("^  (--[a-z-]+)( [A-Z]+)?  "),
                                         QRegularExpression::MultilineOption);
    // Keeps the order of the help text for the synopsis; the map beside it would sort the options
    // by name.
    QStringList names;
    QMap<QString, QString> heads;
    for (auto it = line.globalMatch(simHelp); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        names << match.captured(1);
        // The second group includes the blank before the value, so joining the two gives "--name
        // VALUE", and just "--name" for a flag.
        heads.insert(match.captured(1), match.captured(1) + match.captured(2));
    }
    // If the layout of the help text changed so that no line matched, the page would otherwise be
    // accepted with no options in it.
    if (names.isEmpty())
        throw DocsError("the board's --help lists no options");
    // Together with the refusal in the callback this holds both ways: each option of the help
    // needs its marker, and each marker needs an option of the help.
    QStringList expected{"SYNOPSIS"};
    for (const QString& name : names)
        expected << QStringLiteral("OPTION ") + name;
    // These two are used without the other options, so they are kept out of the first usage and
    // form a second one.
    const QStringList alone{"--help", "--version"};
    return expandTemplate(
        pageTemplate, version,
        [&](const QString& word, const QString& argument) {
            if (word == QLatin1String("SYNOPSIS") && argument.isEmpty()) {
                QStringList synopsis{".SY vantrel-board-sim"};
                for (const QString& name : names) {
                    if (!alone.contains(name))
                        synopsis << QLatin1Char('[') + synopsisLine(roffForm(heads.value(name))) +
                                        QLatin1Char(']');
                }
                synopsis << QStringLiteral(".YS\n.SY vantrel-board-sim\n%1\n.YS")
                                .arg(roffForm(alone.join(QStringLiteral(" | "))));
                return synopsis.join(QLatin1Char('\n'));
            }
            // Also refuses @SYNOPSIS@ with an argument, since the branch above wants it without
            // one.
            if (word != QLatin1String("OPTION") || !heads.contains(argument))
                unknownMarker(word, argument);
            return QStringLiteral(".TP\n") + roffForm(heads.value(argument));
        },
        expected);
}

QString plainManPage(const QString& pageTemplate, const QString& version) {
    return expandTemplate(pageTemplate, version,
                          [](const QString& word, const QString& argument) -> QString {
                              // expandTemplate deals with @VERSION@ itself, so whatever marker
                              // line gets here is a mistake.
                              unknownMarker(word, argument);
                          },
                          {});
}

// Gathers the seven pieces of the script in two passes over the tables, one by subcommand and one
// by option, and puts them into the literal at the end. Pieces that go into bash lists are joined
// with blanks, so names in the tables must hold none.
QString ctlBashCompletion(const QString& version) {
    QStringList commands;
    QStringList generalOptions; // before the subcommand
    QString optionsOfCommand;
    QString wordsOfCommand;
    for (const CtlCommand& command : ctlCommandTable()) {
        const QString name = QLatin1String(command.name);
        commands << name;
        QStringList options;
        for (const CtlOption& option : ctlOptionTable()) {
            if (takesOption(command, option))
                options << option.names;
        }
        // One entry of a bash associative array. The general options are in it as well, so the
        // script needs no second list once a subcommand is known.
        optionsOfCommand += QStringLiteral("        [%1]=\"%2\"\n").arg(name, options.join(' '));
        const QMap<QString, bool> words = literalWords(command);
        // A subcommand without literal words gets no branch, and the script then offers nothing
        // for its words.
        if (words.isEmpty())
            continue;
        QStringList naming;
        for (auto it = words.begin(); it != words.end(); ++it) {
            if (it.value())
                naming << it.key();
        }
        // The first word is completed from the literals, the second with a configuration name if
        // the first one takes it. The blanks around both sides of the comparison make it match
        // whole words: "show" is not found inside "showall".
        wordsOfCommand += caseBranch(
            {name}, QStringLiteral("if ((${#positional[@]} == 0)); then\n"
                                   "            COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n"
                                   "        elif ((${#positional[@]} == 1)) && [[ \" %2 \" == *\" "
                                   "${positional[0]} \"* ]]; then\n"
                                   "            _vantrelctl_configs\n"
                                   "        fi")
                        .arg(QStringList(words.keys()).join(' '), naming.join(' ')));
    }
    QMap<QString, QStringList> valueKinds; // the body of a case branch: its options
    QStringList valued;
    for (const CtlOption& option : ctlOptionTable()) {
        if (option.everyCommand)
            generalOptions << option.names;
        if (!option.value)
            continue;
        // The script uses this list to step over an option's value, which it would otherwise take
        // for the subcommand or one of its words.
        valued << option.names;
        const QString value = QLatin1String(option.value);
        // The body for a value that cannot be guessed, such as MS of --reply-gap: nothing is
        // offered, instead of going on to list subcommands. The kind of value is tested before the
        // list of choices.
        QString body = QStringLiteral("return");
        if (value == QLatin1String("FILE"))
            body = QStringLiteral("_filedir; return");
        else if (value == QLatin1String("PORT"))
            body = QStringLiteral("_vantrelctl_ports; return");
        else if (value == QLatin1String("NAME"))
            body = QStringLiteral("_vantrelctl_configs; return");
        else if (option.choices)
            body = QStringLiteral("COMPREPLY=($(compgen -W \"%1\" -- \"$cur\")); return")
                       .arg(shellWords(option.choices()));
        // Options completed in the same way share a branch: --cfg and --from both end up under the
        // body that calls _filedir. The map's sorted keys give the branches a fixed order.
        valueKinds[body] << option.names;
    }
    QString valueBranches;
    for (auto it = valueKinds.begin(); it != valueKinds.end(); ++it)
        valueBranches += caseBranch(it.value(), it.key());

    // _init_completion -s splits "--baud=9600" so that prev is the option and cur the value, and
    // one case on prev then serves both spellings. The loop stops before the word being completed
    // and remembers --cfg, so that configuration names come from that file. An unknown subcommand
    // falls back to the general options. All the pieces go in by one arg() call, so place marks
    // within them are not filled again.
    return QStringLiteral(R"bash(# bash completion for vantrelctl %1 -*- shell-script -*-
# Made at build time from vantrelctl's tables of subcommands and options (src/ctl): do not
# edit. It completes subcommands, their options, configuration names from the cfg.ini in use
# (`vantrelctl configs`, with the --cfg of the line) and port names (`vantrelctl ports`),
# asking the vantrelctl being completed.

# Offers each line of standard input that starts with the word being completed.
_vantrelctl_offer() {
    local line
    while IFS= read -r line; do
        [[ -n $line && $line == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$line")")
    done
}

_vantrelctl_configs() {
    _vantrelctl_offer < <("$program" configs "${cfg[@]}" 2>/dev/null)
}

_vantrelctl_ports() {
    _vantrelctl_offer < <("$program" ports 2>/dev/null | cut -f 1)
}

_vantrelctl() {
    local cur prev words cword split
    _init_completion -s || return

    local commands="%2"
    local general="%3"
    local valued=" %4 "
    local -A options=(
%5    )

    # The subcommand and the words after it, the option values left out; the cfg.ini named.
    local program=${words[0]} command= cfg=() positional=() i word
    __expand_tilde_by_ref program
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
        --cfg=*) cfg=(--cfg "${word#--cfg=}") ;;
        --*=*) ;;
        -*)
            if [[ $valued == *" $word "* ]]; then
                [[ $word == --cfg ]] && cfg=(--cfg "${words[i + 1]}")
                ((i++))
            fi
            ;;
        *)
            if [[ -z $command ]]; then
                command=$word
            else
                positional+=("$word")
            fi
            ;;
        esac
    done
    if ((${#cfg[@]})); then
        __expand_tilde_by_ref 'cfg[1]'
    fi

    case $prev in
%6    esac
    [[ $split == true ]] && return

    if [[ $cur == -* ]]; then
        local offered=$general
        [[ $command ]] && offered=${options[$command]-$general}
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    case $command in
%7    esac
}
complete -F _vantrelctl vantrelctl
)bash")
        .arg(version, commands.join(' '), generalOptions.join(' '), valued.join(' '),
             optionsOfCommand, valueBranches, wordsOfCommand);
}
