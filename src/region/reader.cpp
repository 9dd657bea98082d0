#include "region/reader.h"

#include <string.h>

#include "base/words.h"

namespace vostc::region {

// Refusals are rare: the text is built out of line, away from the checks.
[[gnu::cold, gnu::noinline]] Fault& Fault::operator<<(Bytes text) {
  for (char c : text)
    if (size_ < sizeof text_) text_[size_++] = c;
  return *this;
}

[[gnu::cold, gnu::noinline]] Fault& Fault::operator<<(uint64_t n) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0)
    if (size_ < sizeof text_) text_[size_++] = digits[--count];
    else --count;
  return *this;
}

namespace {

// The magic less its first byte, which no part of the program holds beside
// the rest.
const char kMagicRest[] = "VOSTC-MANIFEST";
static_assert(sizeof kMagicRest + 1 == sizeof kRegionMagic);

}  // namespace

bool is_magic(const char* p) {
  return p[0] == kMagicFirstByte &&
         memcmp(p + 1, kMagicRest, sizeof kMagicRest) == 0;
}

void write_magic(char* p) {
  memcpy(p + 1, kMagicRest, sizeof kMagicRest);
  // Kept apart from the rest, so that no compiler joins the two into one
  // constant of the whole magic.
  __asm__("" : : "r"(p) : "memory");
  p[0] = kMagicFirstByte;
}

namespace {

// Reads the body front to back; every read is checked against its end, and
// every length is compared with what is left before it is used, so that no
// sum can wrap. A failed read fills the fault and returns false.
class Checker {
 public:
  Checker(Bytes body, const RegionView& region, Fault& fault)
      : at_(body.data()), end_(body.end()), region_(region), fault_(fault) {}

  bool u32(Bytes what, uint64_t nth, uint32_t& n) {
    if (!need(4, what, nth)) return false;
    n = load32(at_);
    at_ += 4;
    return true;
  }

  bool op_header(uint64_t nth, unsigned char bytes[4]) {
    if (!need(4, "operation ", nth)) return false;
    memcpy(bytes, at_, 4);
    at_ += 4;
    return true;
  }

  // One field, its slots and its text; `what` and `nth` name its owner.
  // In line where it is read: it runs for every field of every launch.
  [[gnu::always_inline]] bool field(Bytes what, uint64_t nth,
                                    FieldView& field) {
    uint32_t length, count;
    if (!u32(what, nth, length) || !u32(what, nth, count)) return false;
    if (left() / 4 < count) return cut_short(what, nth);
    field.slots = at_;
    field.slot_count = count;
    at_ += 4 * static_cast<size_t>(count);
    if (left() <= length) return cut_short(what, nth);
    field.text = Bytes(at_, length);
    if (at_[length] != '\0')
      return name(what, nth) << " has a field without its NUL byte", false;
    at_ += static_cast<size_t>(length) + 1;

    const uint64_t slot_length = region_.slot_length;
    uint64_t free_from = 0;  // where the next slot may begin
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t slot = field.slot(i);
      if (slot < free_from)
        return name(what, nth) << " has slots out of order or overlapping",
               false;
      if (slot + slot_length > length)
        return name(what, nth) << " has a slot at " << slot
                               << " past the end of its text of " << length
                               << " bytes",
               false;
      const Bytes held = field.text.substr(slot, slot_length);
      if (!region_.store.text.empty() && !(held == region_.store.text))
        return name(what, nth) << " has a slot that does not hold the store "
                                  "it records",
               false;
      free_from = slot + slot_length;
    }
    return scan_text(what, nth, field);
  }

  // Looks at every byte of the text for a NUL byte, which would end it
  // where the launcher hands it to the system.
  bool scan_text(Bytes what, uint64_t nth, const FieldView& field) {
    if (!holds_nul(field.text.data(), field.text.size())) return true;
    return name(what, nth) << " has a field holding a NUL byte", false;
  }

  size_t left() const { return static_cast<size_t>(end_ - at_); }

 private:
  Fault& name(Bytes what, uint64_t nth) {
    fault_ << what;
    if (nth != 0) fault_ << nth;
    return fault_;
  }
  bool cut_short(Bytes what, uint64_t nth) {
    name(what, nth) << " is cut short";
    return false;
  }
  bool need(size_t bytes, Bytes what, uint64_t nth) {
    return left() >= bytes || cut_short(what, nth);
  }

  const char* at_;
  const char* end_;
  const RegionView& region_;
  Fault& fault_;
};

bool fail(Fault& fault, Bytes what) {
  fault << what;
  return false;
}

}  // namespace

bool read_region(Bytes bytes, RegionView& region, Fault& fault) {
  if (bytes.size() < kHeaderBytes) return fail(fault, "its header is cut short");
  const char* header = bytes.data();
  if (!is_magic(header)) return fail(fault, "its magic is damaged");
  const uint32_t version = load32(header + 16);
  if (version != kRegionVersion)
    return fault << "version " << version << ", not "
                 << uint64_t{kRegionVersion},
           false;
  region.capacity = load32(header + 20);
  const uint32_t length = load32(header + 24);
  region.slot_length = load32(header + 28);
  if (region.capacity < kHeaderBytes)
    return fault << "capacity " << region.capacity
                 << " is smaller than its header",
           false;
  if (region.capacity > bytes.size())
    return fault << "capacity " << region.capacity
                 << " runs past the end of the " << bytes.size()
                 << " bytes that hold it",
           false;
  if (length > region.capacity - kHeaderBytes)
    return fault << "body length " << length << " exceeds the capacity of "
                 << region.capacity << " bytes",
           false;

  // The store is read with no slot length to hold slots to: it may have
  // none, and that is checked before any other field is read.
  region.store = FieldView{Bytes(), nullptr, 0};
  const uint32_t slot_length = region.slot_length;
  region.slot_length = 0;
  Checker body(bytes.substr(kHeaderBytes, length), region, fault);
  FieldView store;
  if (!body.field("the store", 0, store)) return false;
  if (store.slot_count != 0) return fail(fault, "the store has slots");
  region.store = store;
  region.slot_length = slot_length;
  // Slots hold the placeholder, or a store written over it in place, until
  // vostc-relocate records the store it wrote and the length it took.
  if (store.text.empty() ? slot_length != kPlaceholderLength
                         : slot_length != store.text.size()) {
    fault << "slot length " << slot_length << " for ";
    if (store.text.empty()) return fail(fault, "no recorded store");
    return fault << "a store of " << store.text.size() << " bytes", false;
  }
  if (!body.u32("the operation count", 0, region.op_count)) return false;
  region.ops = bytes.data() + kHeaderBytes + (length - body.left());
  for (uint64_t i = 1; i <= region.op_count; ++i) {
    unsigned char op[4];
    if (!body.op_header(i, op)) return false;
    const int fields = field_count(op[0]);
    if (fields < 0)
      return fault << "operation " << i << " has the unknown opcode "
                   << uint64_t{op[0]},
             false;
    if (op[1] != fields)
      return fault << "operation " << i << " (opcode " << uint64_t{op[0]}
                   << ") has " << uint64_t{op[1]} << " fields, not "
                   << static_cast<uint64_t>(fields),
             false;
    if (op[2] != 0 || op[3] != 0)
      return fault << "operation " << i << " has nonzero reserved bytes",
             false;
    for (int f = 0; f < fields; ++f) {
      FieldView view;
      if (!body.field("operation ", i, view)) return false;
    }
  }
  if (body.left() != 0)
    return fault << uint64_t{body.left()} << " bytes after the last operation",
           false;
  return true;
}

Operation OpReader::next(FieldView* views) {
  Operation op{static_cast<Op>(static_cast<unsigned char>(at_[0])), {}};
  const int fields = static_cast<unsigned char>(at_[1]);
  at_ += 4;
  for (int f = 0; f < fields; ++f) {
    const uint32_t length = load32(at_);
    const uint32_t count = load32(at_ + 4);
    const char* slots = at_ + 8;
    const char* text = slots + 4 * static_cast<size_t>(count);
    op.field[f] = Bytes(text, length);
    if (views != nullptr) views[f] = FieldView{op.field[f], slots, count};
    at_ = text + length + 1;
  }
  return op;
}

}  // namespace vostc::region
