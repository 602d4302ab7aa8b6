/*
 * Counts, per file key, the writes that have claimed a file, and hands each caller a move-only
 * Claim that gives its keys back when it is released or destroyed. File names become keys before
 * the mutex is taken. claim and claimIfFree then raise the counts under the lock, and release
 * lowers them, erasing a key at zero so that a key's presence alone means claimed.
 */
#include "scans/filenameclaims.h"

#include "scans/scanfilenames.h"

#include <algorithm>
#include <utility>

FileNameClaims::Claim::Claim(FileNameClaims* registry, QStringList keys)
    : m_registry(registry)
    , m_keys(std::move(keys))
{
}

// The moved-from claim keeps no registry, so its destructor releases nothing and the keys are
// given back once.
FileNameClaims::Claim::Claim(Claim&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr))
    , m_keys(std::move(other.m_keys))
{
}

FileNameClaims::Claim& FileNameClaims::Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        // Gives back what this claim held before taking the other's keys; without it those counts
        // would never drop.
        release();
        m_registry = std::exchange(other.m_registry, nullptr);
        m_keys = std::move(other.m_keys);
    }
    return *this;
}

void FileNameClaims::Claim::release()
{
    // The registry pointer is cleared before its release runs, so a second release() or the
    // destructor afterwards frees nothing twice.
    if (m_registry)
        std::exchange(m_registry, nullptr)->release(m_keys);
    m_keys.clear();
}

QStringList FileNameClaims::keysOf(const QStringList& files)
{
    // Read from the file system: outside the lock.
    QStringList keys;
    for (const QString& file : files)
        if (!file.isEmpty())
            keys.append(ScanFileNames::fileKey(file));
    return keys;
}

// Callers hold m_mutex.
void FileNameClaims::addLocked(const QStringList& keys)
{
    for (const QString& key : keys)
        ++m_claims[key];
}

FileNameClaims::Claim FileNameClaims::claim(const QStringList& files)
{
    QStringList keys = keysOf(files);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        addLocked(keys);
    }
    return Claim(this, std::move(keys));
}

std::optional<FileNameClaims::Claim> FileNameClaims::claimIfFree(const QStringList& files)
{
    QStringList keys = keysOf(files);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The check and the add share one lock, so two callers racing for the same free file
        // cannot both get it.
        if (std::any_of(keys.begin(), keys.end(),
                        [this](const QString& key) { return m_claims.contains(key); }))
            return std::nullopt;
        addLocked(keys);
    }
    return Claim(this, std::move(keys));
}

bool FileNameClaims::isClaimed(const QString& file) const
{
    if (file.isEmpty())
        return false;
    const QString key = ScanFileNames::fileKey(file);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_claims.contains(key);
}

void FileNameClaims::release(const QStringList& keys)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const QString& key : keys) {
        const auto claim = m_claims.find(key);
        // Keys not present are skipped. A key listed twice in one claim was counted twice and is
        // lowered twice.
        if (claim != m_claims.end() && --claim.value() <= 0)
            m_claims.erase(claim);
    }
}
