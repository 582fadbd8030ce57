#include "config/configurations.h"

#include "config/command_slots.h"

bool configurationExists(const ProfileFile& file, const QString& name) {
    return file.readSections().contains(name.trimmed(), Qt::CaseInsensitive);
}

RowTexts readConfigurationTexts(const ProfileFile& file, const QString& name) {
    RowTexts texts;
    for (const CommandSlot& slot : kCommandSlots)
        texts.at(std::size_t(slot.row - 1)) =
            file.readString(name, QLatin1String(slot.key), QStringLiteral(" "));
    return texts;
}

void writeConfigurationTexts(ProfileFile& file, const QString& name, const RowTexts& texts) {
    for (const CommandSlot& slot : kCommandSlots)
        file.writeString(name, QLatin1String(slot.key), texts.at(std::size_t(slot.row - 1)));
}
