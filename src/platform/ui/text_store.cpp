#include "text_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ctl {

namespace {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, as Qt's own conversion makes
// it. Returns the bytes written, at most three a code unit.
size_t toUtf8(QStringView text, char *out)
{
    const char16_t *c = text.utf16();
    const char16_t *const end = c + text.size();
    unsigned char *o = reinterpret_cast<unsigned char *>(out);
    while (c != end) {
        char32_t u = *c++;
        if (u < 0x80) {
            *o++ = static_cast<unsigned char>(u);
            continue;
        }
        if (u < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(u) && c != end && QChar::isLowSurrogate(*c)) {
            u = QChar::surrogateToUcs4(char16_t(u), *c++);
            *o++ = static_cast<unsigned char>(0xF0 | (u >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
        } else {
            if (QChar::isSurrogate(u))
                u = QChar::ReplacementCharacter;
            *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
        }
        *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
    return size_t(reinterpret_cast<char *>(o) - out);
}

}

TextStore::~TextStore()
{
    releaseAll();
}

TextStore::TextStore(TextStore &&other) noexcept
    : m_blocks(std::exchange(other.m_blocks, {})), m_current(std::exchange(other.m_current, 0)),
      m_firstBlock(other.m_firstBlock)
{
}

TextStore &TextStore::operator=(TextStore &&other) noexcept
{
    if (this != &other) {
        releaseAll();
        m_blocks = std::exchange(other.m_blocks, {});
        m_current = std::exchange(other.m_current, 0);
        m_firstBlock = other.m_firstBlock;
    }
    return *this;
}

TextStore::Place TextStore::add(QStringView text)
{
    Place place;
    char *to = room(size_t(text.size()) * 3, place);
    place.length = quint32(toUtf8(text, to));
    // The room not written is the next text's.
    m_blocks[m_current].used = place.start + place.length;
    return place;
}

TextStore::Place TextStore::add(QUtf8StringView text)
{
    // An empty text takes no room, and its view may point nowhere, which memcpy must
    // not be given even for no bytes.
    if (text.isEmpty())
        return {};
    Place place;
    place.length = quint32(text.size());
    std::memcpy(room(size_t(text.size()), place), text.data(), size_t(text.size()));
    return place;
}

void TextStore::clear()
{
    if (m_blocks.empty())
        return;
    // Blocks the last texts did not reach go: a short list after a long one does
    // not keep the long one's memory.
    if (holdsText()) {
        for (size_t i = m_current + 1; i < m_blocks.size(); ++i)
            release(m_blocks[i]);
        m_blocks.resize(m_current + 1);
    }
    for (Block &b : m_blocks)
        b.used = 0;
    m_current = 0;
}

char *TextStore::room(size_t bytes, Place &place)
{
    if (m_blocks.empty())
        m_blocks.push_back(allocate(std::max(bytes, m_firstBlock)));
    size_t at = m_blocks[m_current].used;
    if (at + bytes > m_blocks[m_current].size) {
        // The next block: one kept from earlier texts when it is large enough, else
        // a new one twice the size of this, up to a large block; a text longer than
        // that gets a block of its own size.
        const size_t next = m_current + 1;
        if (next == m_blocks.size() || m_blocks[next].size < bytes) {
            const Block made = allocate(std::max(bytes, std::min(LargeBlock, m_blocks[m_current].size * 2)));
            if (next == m_blocks.size()) {
                m_blocks.push_back(made);
            } else {
                release(m_blocks[next]);
                m_blocks[next] = made;
            }
        }
        m_current = next;
        at = 0;
    }
    Block &b = m_blocks[m_current];
    b.used = at + bytes;
    place.block = quint32(m_current);
    place.start = quint32(at);
    return b.data + at;
}

TextStore::Block TextStore::allocate(size_t bytes)
{
    if (bytes >= LargeBlock) {
        const size_t size = (bytes + LargeBlock - 1) / LargeBlock * LargeBlock;
        if (char *start = db::mapLargePages(size))
            return {start, size, 0, true};
    }
    return {new char[bytes], bytes, 0, false};
}

void TextStore::release(Block &block)
{
    if (block.mapped) {
        db::unmapLargePages(block.data, block.size);
        block.data = nullptr;
        return;
    }
    delete[] block.data;
    block.data = nullptr;
}

void TextStore::releaseAll()
{
    for (Block &b : m_blocks)
        release(b);
    m_blocks.clear();
    m_current = 0;
}

}
