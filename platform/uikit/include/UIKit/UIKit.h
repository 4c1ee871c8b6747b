#pragma once
#include <UIKit/UIApplication.h>
#include <UIKit/UIGeometry.h>
#include <UIKit/UIResponder.h>
#include <UIKit/UIView.h>
