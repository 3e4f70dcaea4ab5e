#include "RivokNet/Mesh/ArchiveLog.hpp"

#include <unistd.h>

namespace rivok {

ArchiveLog::~ArchiveLog() {
  if (handle && *handle >= 0) ::close(*handle);
  // Closing the descriptor also releases the advisory lock.
  if (lockFD >= 0) ::close(lockFD);
}

}  // namespace rivok
