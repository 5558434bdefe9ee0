#pragma once

#include "large_pages.h"

#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <cstddef>
#include <vector>

namespace ctl {

// Texts stored end to end in UTF-8, in blocks that are never moved or copied once
// written, for lists of many rows. The rows of a list are mostly plain letters and
// digits, one byte a character in UTF-8 against two in a QString: a list of 100,000
// rows needs about half the memory, and half the pages to be faulted in when it is
// first filled. A text is turned back into a QString only when it is shown or asked
// for, a few cells at a time.
//
// Blocks grow with the store, from a few kilobytes for a short list to LargeBlock
// bytes; large blocks are taken straight from the system on a large-page boundary
// and marked for large pages, so that the system can fault them in whole rather than
// 4 KB at a time. Emptying the store keeps its blocks for the next texts.
class TextStore {
public:
    static constexpr size_t LargeBlock = db::LargePage;

    // Where a text stands.
    struct Place {
        quint32 block = 0;
        quint32 start = 0;  // in bytes
        quint32 length = 0; // in bytes
    };

    TextStore() = default;
    // A store whose first block holds firstBlock bytes, for a writer that knows it
    // will write much (a large block is faulted in at once).
    explicit TextStore(size_t firstBlock) : m_firstBlock(firstBlock) {}
    ~TextStore();
    TextStore(TextStore &&other) noexcept;
    TextStore &operator=(TextStore &&other) noexcept;
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;

    Place add(QStringView text);
    Place add(QUtf8StringView text);
    // Empties the store; its blocks are kept for the texts added next.
    void clear();

    QUtf8StringView view(const Place &p) const
    {
        if (p.length == 0) // an empty text may have no block
            return {};
        return QUtf8StringView(m_blocks[p.block].data + p.start, qsizetype(p.length));
    }
    QString text(const Place &p) const { return view(p).toString(); }

private:
    struct Block {
        char *data = nullptr;
        size_t size = 0;
        size_t used = 0;
        bool mapped = false; // from the system, else from new[]
    };

    char *room(size_t bytes, Place &place);
    static Block allocate(size_t bytes);
    static void release(Block &block);
    void releaseAll();
    bool holdsText() const { return m_current > 0 || (!m_blocks.empty() && m_blocks.front().used > 0); }

    std::vector<Block> m_blocks;
    size_t m_current = 0; // the block texts go to; later ones are empty
    size_t m_firstBlock = 4096; // a short list takes no more
};

}
