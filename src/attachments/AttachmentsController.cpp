#include "AttachmentsController.h"
