#include "VCard.h"
