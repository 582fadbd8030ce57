#pragma once

#include <QByteArray>
#include <QByteArrayList>

// The configuration write as the board takes it, written out once for the tests apart from
// the configurator's own table: the nine stored commands, row 1 to 9, each after its
// two-letter prefix, then "WW" with the forward row's text once more.

inline const QByteArrayList kRowWritePrefixes = {"WC", "WV", "WB", "WN", "WM",
                                                 "WF", "WG", "WH", "WJ"};
inline const QByteArray kForwardAgainPrefix = "WW";
// Every prefix of a write, in the order they go out.
inline const QByteArrayList kWritePrefixes = kRowWritePrefixes + QByteArrayList{"WW"};

// The ten requests that write these nine texts, in order.
inline QByteArrayList configurationWrites(const QByteArrayList& nineTexts) {
    QByteArrayList writes;
    for (qsizetype row = 0; row < kRowWritePrefixes.size(); ++row)
        writes << kRowWritePrefixes[row] + nineTexts.at(row);
    writes << kForwardAgainPrefix + nineTexts.at(1);
    return writes;
}
