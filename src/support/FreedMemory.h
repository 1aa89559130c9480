#pragma once

/// Hands the pages of what was freed back to the system. Reading a large list on several threads
/// frees about as much as it keeps, in pieces between the people it keeps, and the allocator would
/// otherwise hold all of it for as long as Vemko runs. Costs a walk over the heap: call it after
/// large steps (a list read, a run begun), not per message.
void returnFreedMemory();
