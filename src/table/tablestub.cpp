// The conversion table editor lands here.
