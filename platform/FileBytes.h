// Reading a file whole into memory.
#pragma once

#include <QByteArray>
#include <QFileDevice>

// Up to maxSize bytes from the device's position on, in one buffer: what
// QIODevice::read(maxSize) gives, errors left in the device. The buffer's
// memory is asked for in large pages where the system offers them: a page
// file of tens of megabytes read into fresh memory otherwise costs a fault
// for every 4 KB of it (reading 21 MB and a first pass over them took some
// 100 ms in small pages and 15 ms in large ones on a virtual machine, where
// faults are dear).
QByteArray ReadFileBytes(QFileDevice &file, qint64 maxSize);
