/*
 * Moves a configuration's texts between its section of cfg.ini, keyed by command slot, and
 * RowTexts, indexed by row; kCommandSlots gives the mapping in both directions.
 */
#include "config/configurations.h"

#include "config/command_slots.h"

namespace {

// Thrown through the change to leave the file as it is.
struct KeptExisting {};

} // namespace

bool configurationExists(const ProfileFile& file, const QString& name) {
    return file.hasSection(name);
}

RowTexts readConfigurationTexts(const ProfileFile& file, const QString& name) {
    QStringList keys;
    for (const CommandSlot& slot : kCommandSlots)
        keys << QLatin1String(slot.key);
    // A missing key yields empty text, not a blank: readStrings strips trailing blanks from the
    // default.
    const QStringList values = file.readStrings(name, keys, QStringLiteral(" "));
    RowTexts texts;
    // Values come back in slot order, while rows count from 1: a slot with row 3 fills index 2.
    for (std::size_t i = 0; i < kCommandSlots.size(); ++i)
        texts.at(std::size_t(kCommandSlots[i].row - 1)) = values.at(qsizetype(i));
    return texts;
}

bool writeConfigurationTexts(ProfileFile& file, const QString& name, const RowTexts& texts,
                             ExistingConfiguration existing) {
    QList<IniText::KeyValue> values;
    for (const CommandSlot& slot : kCommandSlots)
        values.append({QLatin1String(slot.key), texts.at(std::size_t(slot.row - 1))});
    try {
        file.change([&](const QByteArray& contents) {
            // ProfileFile::change calls this before it creates the replacement file, so the throw
            // leaves cfg.ini untouched and unwinding releases the lock.
            if (existing == ExistingConfiguration::Keep && IniText::hasSection(contents, name))
                throw KeptExisting();
            return IniText::sectionChange(contents, name, values);
        });
    } catch (const KeptExisting&) {
        return false;
    }
    return true;
}
