#include "AddressBook.h"
