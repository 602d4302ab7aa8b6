#pragma once

// What a memory write left on the sensor. The sensor acknowledges no write,
// so only a read-back tells: Unverified means that every piece went out but
// the read-back failed, so the sensor may well hold the bytes.
enum class MemoryWrite {
    Stored,     // every byte read back as given
    Unverified, // every piece sent; the read-back did not come
    Failed,     // a piece did not go out, or the sensor holds other bytes
};
