#error "Qt Widgets used in an engine target: move this code into a ui/ folder"
