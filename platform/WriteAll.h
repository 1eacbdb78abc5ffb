// Writing a whole buffer to an unbuffered device.
#pragma once

#include <QByteArrayView>
#include <QIODevice>

// A write that the disk cuts short reports no error of its own; the next
// write of the rest fails with the reason (a full disk). False then, with
// the reason in the device's errorString().
inline bool WriteAll(QIODevice &device, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}
