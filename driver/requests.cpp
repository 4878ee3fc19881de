#include "driver/requests.h"

Requests requests = {};
