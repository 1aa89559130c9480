#include "AttachmentsWindow.h"
