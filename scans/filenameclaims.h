#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// The files that writes under way will produce, before they are on disk: a
// queued save in the window's file work, an autosave being written. An
// autosave takes a claimed name no more than one on disk, so that no two
// writes of different scans end in one file, whichever thread writes them.
// Claims nest (two writes of one file need two releases) and are keyed by
// the file itself (ScanFileNames::fileKey), whatever spelling names it.
// Any thread; `m_mutex` guards the claims. Whoever holds a Claim makes sure
// the registry outlives it.
class FileNameClaims
{
public:
    // The claim of some files, held until it is destroyed or released.
    class Claim
    {
    public:
        Claim() = default;
        ~Claim() { release(); }
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        void release();

    private:
        friend class FileNameClaims;
        Claim(FileNameClaims* registry, QStringList keys);

        FileNameClaims* m_registry = nullptr;
        QStringList m_keys;
    };

    Claim claim(const QStringList& files);
    // Claims the files when none of them is claimed yet, all in one step;
    // none when one is.
    std::optional<Claim> claimIfFree(const QStringList& files);
    bool isClaimed(const QString& file) const;

private:
    static QStringList keysOf(const QStringList& files);
    void addLocked(const QStringList& keys);
    void release(const QStringList& keys);

    mutable std::mutex m_mutex;
    QHash<QString, int> m_claims; // file key -> writes that claim it
};
