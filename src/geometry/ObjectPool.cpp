#include "geometry/ObjectPool.h"

#include "platform/HugePages.h"

#include <cstdint>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <sys/single_threaded.h>

namespace {

constexpr std::size_t kBlockSize = std::size_t(2) << 20;
constexpr std::size_t kGranule = 8;  // a size rounded up to 8 keeps every alignment it needs
constexpr std::size_t kMaxSize = 256;
constexpr std::size_t kClasses = kMaxSize / kGranule;
constexpr int kBlocksBeforeHugePages = 1;

// The head of a block, at its start: the block is aligned on its size, so an object finds its
// block by masking its address.
struct Block {
  Block* prev = nullptr;  // in the list of its class's blocks with room
  Block* next = nullptr;
  bool listed = false;
  void* freeList = nullptr;  // freed slots, each holding the next
  char* bump = nullptr;      // the first slot never used
  char* end = nullptr;
  std::size_t slotSize = 0;
  std::size_t live = 0;
};

struct SizeClass {
  Block* withRoom = nullptr;
  int blocksMade = 0;
};

struct Pool {
  std::mutex mutex;
  SizeClass classes[kClasses];
};

// The lock is taken only once the process has a second thread: a command-line tool reading a
// board makes millions of objects on its only thread. The C library clears the flag before the
// second thread starts and never sets it again, so no other thread can be inside the pool
// while the flag is seen set.
class PoolLock {
public:
  explicit PoolLock(std::mutex& mutex) : fMutex(__libc_single_threaded ? nullptr : &mutex) {
    if (fMutex) fMutex->lock();
  }
  ~PoolLock() {
    if (fMutex) fMutex->unlock();
  }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;

private:
  std::mutex* fMutex;
};

// Trivially destructible: objects freed during the program's exit still find it.
constinit Pool gPool;

void link(SizeClass& sizeClass, Block* block) {
  block->prev = nullptr;
  block->next = sizeClass.withRoom;
  if (block->next) block->next->prev = block;
  sizeClass.withRoom = block;
  block->listed = true;
}

void unlink(SizeClass& sizeClass, Block* block) {
  if (block->prev)
    block->prev->next = block->next;
  else
    sizeClass.withRoom = block->next;
  if (block->next) block->next->prev = block->prev;
  block->prev = block->next = nullptr;
  block->listed = false;
}

Block* newBlock(SizeClass& sizeClass, std::size_t slotSize) {
  // Twice the size mapped, then trimmed to one block aligned on its size.
  void* raw = ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto from = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (from + kBlockSize - 1) & ~(kBlockSize - 1);
  if (start > from) ::munmap(raw, start - from);
  ::munmap(reinterpret_cast<void*>(start + kBlockSize), from + kBlockSize - start);
  if (++sizeClass.blocksMade > kBlocksBeforeHugePages)
    offerHugePages(reinterpret_cast<void*>(start), kBlockSize);
  auto* block = new (reinterpret_cast<void*>(start)) Block;
  block->slotSize = slotSize;
  block->bump = reinterpret_cast<char*>(start) + (sizeof(Block) + 15) / 16 * 16;
  block->end = reinterpret_cast<char*>(start) + kBlockSize;
  return block;
}

}  // namespace

// Under AddressSanitizer every object keeps its own heap block, so that overruns and uses after
// free between neighbours are still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

void* poolAllocate(std::size_t size) {
  if (!kPooled || size == 0 || size > kMaxSize) return ::operator new(size);
  const std::size_t index = (size - 1) / kGranule;
  const PoolLock lock(gPool.mutex);
  SizeClass& sizeClass = gPool.classes[index];
  Block* block = sizeClass.withRoom;
  if (!block) {
    block = newBlock(sizeClass, (index + 1) * kGranule);
    link(sizeClass, block);
  }
  void* slot;
  if (block->freeList) {
    slot = block->freeList;
    block->freeList = *static_cast<void**>(slot);
  } else {
    slot = block->bump;
    block->bump += block->slotSize;
  }
  ++block->live;
  if (!block->freeList && block->bump + block->slotSize > block->end) unlink(sizeClass, block);
  return slot;
}

void poolFree(void* object, std::size_t size) noexcept {
  if (!object) return;
  if (!kPooled || size == 0 || size > kMaxSize) {
    ::operator delete(object);
    return;
  }
  auto* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(object) & ~(kBlockSize - 1));
  const PoolLock lock(gPool.mutex);
  SizeClass& sizeClass = gPool.classes[block->slotSize / kGranule - 1];
  *static_cast<void**>(object) = block->freeList;
  block->freeList = object;
  --block->live;
  // An empty block goes back to the system unless it is its class's only one with room: an
  // object made and freed over and over would otherwise map and unmap a block each time.
  if (block->live == 0 && (block->prev || block->next || !block->listed)) {
    if (block->listed) unlink(sizeClass, block);
    ::munmap(block, kBlockSize);
    return;
  }
  if (!block->listed) link(sizeClass, block);
}
