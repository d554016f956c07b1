#include "DoSearchU.h"
